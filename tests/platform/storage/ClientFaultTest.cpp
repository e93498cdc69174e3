// The client against servers that fail in the ways a real one rarely does on demand.
#include "platform/storage/Client.h"
#include "tests/platform/storage/ClientWaiting.h"
#include "tests/platform/storage/StorageTestFolder.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/s3/FaultServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace storage {
namespace {

using namespace std::chrono_literals;
using storage_test::downloadAndWait;
using storage_test::listAndWait;
using storage_test::readFile;
using storage_test::StorageTestFolder;
using storage_test::writeFile;
using testsupport::FaultReply;
using testsupport::FaultServer;
using testsupport::RefusingPort;

const StaticCredentials keyPair = testsupport::testKeyPair();

const std::string oneObjectListing =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Name>kvarnelbux</Name>)"
    R"(<Contents><Key>coordinates.csv</Key><LastModified>2026-12-18T12:00:00.000Z</LastModified>)"
    R"(</Contents></ListBucketResult>)";

ServiceConfiguration configurationFor(const std::string& endpoint, int maxRetryCount = 1,
                                      std::chrono::milliseconds requestTimeout = 5s,
                                      std::chrono::milliseconds resourceTimeout = 10s) {
    ServiceConfiguration configuration{"eu-west-1", keyPair};
    configuration.setEndpoint(endpoint);
    configuration.setMaxRetryCount(maxRetryCount);
    configuration.setRequestTimeout(requestTimeout);
    configuration.setResourceTimeout(resourceTimeout);
    return configuration;
}

TEST(ClientFaults, ListingFaultsEndAsErrorsRetriedOnlyWhenTransient) {
    const struct {
        const char* name;
        std::vector<FaultReply> script;
        int maxRetryCount;
        std::optional<ErrorKind> error; // empty: the listing succeeds
        std::size_t requests;
        const char* message;
    } cases[] = {
        {"server error, retried once",
         {FaultReply::answer(500, "")},
         1,
         ErrorKind::Http,
         2,
         "HTTP 500"},
        {"server error, no retry allowed",
         {FaultReply::answer(503, "")},
         0,
         ErrorKind::Http,
         1,
         "HTTP 503"},
        {"server error, then an answer",
         {FaultReply::answer(503, "<Error><Code>SlowDown</Code></Error>"),
          FaultReply::answer(200, oneObjectListing)},
         1,
         std::nullopt,
         2,
         ""},
        {"access denied, never retried",
         {FaultReply::answer(
             403, "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>")},
         1,
         ErrorKind::Http,
         1,
         "(AccessDenied: Access Denied)"},
        {"a listing that is not XML",
         {FaultReply::answer(200, "<html><body>hello")},
         1,
         ErrorKind::Response,
         1,
         "not XML"},
        {"an error document with status 200",
         {FaultReply::answer(200, "<Error><Code>InternalError</Code></Error>")},
         1,
         ErrorKind::Response,
         1,
         "<Error>"},
        {"a listing cut off mid-way",
         {FaultReply::cutOff(oneObjectListing, 40)},
         1,
         ErrorKind::Network,
         2,
         "listing of bucket kvarnelbux failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server{c.script};
        const auto listed =
            listAndWait(*Client::make(configurationFor(server.endpoint(), c.maxRetryCount)));
        ASSERT_TRUE(listed) << "the listing never ended";
        EXPECT_NE(listed->thread, std::this_thread::get_id());
        EXPECT_EQ(server.requestCount(), c.requests);
        if (!c.error) {
            ASSERT_TRUE(listed->outcome.succeeded()) << listed->outcome.error()->message;
            EXPECT_EQ(listed->outcome.result().contents.size(), 1u);
            continue;
        }
        ASSERT_FALSE(listed->outcome.succeeded());
        EXPECT_EQ(listed->outcome.error()->kind, *c.error);
        EXPECT_NE(listed->outcome.error()->message.find(c.message), std::string::npos)
            << listed->outcome.error()->message;
    }
}

TEST(ClientFaults, RefusedConnectionIsANetworkError) {
    RefusingPort port;
    const auto started = std::chrono::steady_clock::now();
    const auto listed = listAndWait(*Client::make(configurationFor(port.endpoint())));
    ASSERT_TRUE(listed);
    ASSERT_FALSE(listed->outcome.succeeded());
    EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Network);
    EXPECT_NE(listed->outcome.error()->message.find("onnect"), std::string::npos)
        << listed->outcome.error()->message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(ClientFaults, SilentServerEndsInATimeOutForEachAttempt) {
    const struct {
        const char* name;
        std::chrono::milliseconds requestTimeout;
        std::chrono::milliseconds resourceTimeout;
        int maxRetryCount;
        std::chrono::milliseconds shortest;
        std::chrono::milliseconds longest;
    } cases[] = {
        // The whole attempt may last only so long.
        {"resource time-out", 5s, 300ms, 1, 550ms, 3s},
        // No byte for the request time-out (whole seconds) ends an attempt too.
        {"request time-out", 1s, 30s, 0, 900ms, 4s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server{{FaultReply::stall()}};
        const auto client = Client::make(configurationFor(server.endpoint(), c.maxRetryCount,
                                                          c.requestTimeout, c.resourceTimeout));
        const auto started = std::chrono::steady_clock::now();
        const auto listed = listAndWait(*client);
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(listed);
        ASSERT_FALSE(listed->outcome.succeeded());
        EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Timeout)
            << listed->outcome.error()->message;
        EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(c.maxRetryCount + 1));
        EXPECT_GE(took, c.shortest);
        EXPECT_LE(took, c.longest);
    }
}

TEST(ClientFaults, ZeroTimeOutsStillEndARequestToASilentServer) {
    FaultServer server{{FaultReply::stall()}};
    const auto started = std::chrono::steady_clock::now();
    const auto listed =
        listAndWait(*Client::make(configurationFor(server.endpoint(), 0, 0ms, 0ms)));
    ASSERT_TRUE(listed) << "a zero time-out must not mean no time-out";
    ASSERT_FALSE(listed->outcome.succeeded());
    EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST(ClientFaults, FailedDownloadLeavesTheTargetAsItWasAndNoTemporaryFile) {
    const std::string list = "name;lat;lon;alt;range\nA;1;2;3;4\nB;5;6;7;8\n";
    const struct {
        const char* name;
        FaultReply reply;
        ErrorKind error;
    } cases[] = {
        {"body cut off mid-way", FaultReply::cutOff(list, list.size() / 2), ErrorKind::Network},
        {"server error", FaultReply::answer(500, "<Error><Code>InternalError</Code></Error>"),
         ErrorKind::Http},
        {"server slower than the time-out", FaultReply::stall(), ErrorKind::Timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorageTestFolder documents;
        const auto target = documents.path() / "coordinates.csv";
        writeFile(target, "old list");
        FaultServer server{{c.reply}};
        const auto client = Client::make(configurationFor(server.endpoint(), 1, 1s, 300ms));
        const auto downloaded = downloadAndWait(*client, "coordinates.csv", target);
        ASSERT_TRUE(downloaded) << "the download never ended";
        ASSERT_FALSE(downloaded->outcome.succeeded());
        EXPECT_EQ(downloaded->outcome.error()->kind, c.error)
            << downloaded->outcome.error()->message;
        EXPECT_EQ(server.requestCount(), 2u) << "a transient failure is tried once more";
        EXPECT_EQ(readFile(target), "old list");
        EXPECT_EQ(documents.entries(), std::set<std::string>{"coordinates.csv"});
    }
}

TEST(ClientFaults, DownloadCutOffOnceSucceedsOnItsRetry) {
    const std::string list = "name;lat;lon;alt;range\nA;1;2;3;4\n";
    StorageTestFolder documents;
    const auto target = documents.path() / "coordinates.csv";
    FaultServer server{{FaultReply::cutOff(list, 10), FaultReply::answer(200, list)}};
    const auto downloaded = downloadAndWait(*Client::make(configurationFor(server.endpoint())),
                                            "coordinates.csv", target);
    ASSERT_TRUE(downloaded);
    ASSERT_TRUE(downloaded->outcome.succeeded()) << downloaded->outcome.error()->message;
    EXPECT_EQ(readFile(target), list);
    EXPECT_EQ(documents.entries(), std::set<std::string>{"coordinates.csv"});
}

TEST(ClientFaults, RequestsAreSignedForTheRegionAndNeverCarryTheSecret) {
    FaultServer server{{FaultReply::answer(200, oneObjectListing)}};
    const auto client = Client::make(configurationFor(server.endpoint()));
    ASSERT_TRUE(listAndWait(*client));
    StorageTestFolder documents;
    ASSERT_TRUE(downloadAndWait(*client, "dir/a b.csv", documents.path() / "file"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind("GET /kvarnelbux HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_EQ(requests[1].rfind("GET /kvarnelbux/dir/a%20b.csv HTTP/1.1\r\n", 0), 0u)
        << requests[1];
    for (const auto& request : requests) {
        EXPECT_NE(
            request.find("Authorization: AWS4-HMAC-SHA256 Credential=" + keyPair.accessKeyId + "/"),
            std::string::npos)
            << request;
        EXPECT_NE(request.find("/eu-west-1/s3/aws4_request"), std::string::npos);
        EXPECT_NE(request.find("x-amz-content-sha256: "
                               "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
                  std::string::npos);
        EXPECT_EQ(request.find(keyPair.secretAccessKey.reveal()), std::string::npos);
    }
}

TEST(ClientFaults, WithoutAKeyPairRequestsFailAtOnceAndSaySoOnce) {
    FaultServer server{{FaultReply::answer(200, oneObjectListing)}};
    ServiceConfiguration configuration{"eu-west-1", std::nullopt};
    configuration.setEndpoint(server.endpoint());
    const auto client = Client::make(configuration);

    testing::internal::CaptureStderr();
    const auto first = listAndWait(*client);
    const auto second = listAndWait(*client);
    const auto told = testing::internal::GetCapturedStderr();
    for (const auto& listed : {first, second}) {
        ASSERT_TRUE(listed);
        ASSERT_FALSE(listed->outcome.succeeded());
        EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Configuration);
        EXPECT_NE(listed->outcome.error()->message.find("no credentials are set"),
                  std::string::npos);
        EXPECT_NE(listed->thread, std::this_thread::get_id());
    }
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("no credentials are set"), std::string::npos) << told;
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ClientFaults, RefusedEndpointOrRequestFailsWithoutSendingAnything) {
    ServiceConfiguration offMachine = configurationFor("http://s3.example.com");
    testing::internal::CaptureStderr();
    const auto listed = listAndWait(*Client::make(offMachine));
    const auto told = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(listed);
    ASSERT_FALSE(listed->outcome.succeeded());
    EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Configuration);
    EXPECT_NE(told.find("plain http"), std::string::npos) << told;

    FaultServer server{{FaultReply::answer(200, oneObjectListing)}};
    const auto client = Client::make(configurationFor(server.endpoint()));
    StorageTestFolder documents;
    const auto badBucket = listAndWait(*client, "../kvarnelbux");
    const auto noKey = downloadAndWait(*client, "", documents.path() / "file");
    const auto noFileName = downloadAndWait(*client, "coordinates.csv", documents.path() / "");
    ASSERT_TRUE(badBucket && noKey && noFileName);
    for (const auto& finished :
         {badBucket->outcome.error(), noKey->outcome.error(), noFileName->outcome.error()}) {
        ASSERT_NE(finished, nullptr);
        EXPECT_EQ(finished->kind, ErrorKind::Configuration);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(ClientFaults, ShuttingDownCancelsARunningRequestAndStillRunsItsContinuation) {
    FaultServer server{{FaultReply::stall()}};
    auto client = Client::make(configurationFor(server.endpoint(), 1, 30s, 30s));
    auto promise = std::make_shared<std::promise<storage_test::Finished<ListObjectsOutcome>>>();
    auto future = promise->get_future();
    client->listObjects(ListObjectsRequest{"kvarnelbux"}, [promise](const ListObjectsOutcome& o) {
        promise->set_value({o, std::this_thread::get_id()});
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server.requestCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(server.requestCount(), 1u);

    const auto started = std::chrono::steady_clock::now();
    client.reset(); // joins the client's threads
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
    const auto finished = future.get();
    ASSERT_FALSE(finished.outcome.succeeded());
    EXPECT_EQ(finished.outcome.error()->kind, ErrorKind::Cancelled);
    EXPECT_NE(finished.thread, std::this_thread::get_id());
    EXPECT_EQ(server.requestCount(), 1u) << "a cancelled request is not retried";
}

TEST(ClientFaults, ContinuationMayHoldTheLastReferenceToTheClient) {
    FaultServer server{{FaultReply::answer(200, oneObjectListing)}};
    auto client = Client::make(configurationFor(server.endpoint()));
    const std::weak_ptr<Client> watched = client;
    std::promise<void> released;
    auto letGo = released.get_future().share();
    // The step keeps its sender until it has run; the client then goes on its own thread.
    client->listObjects(ListObjectsRequest{"kvarnelbux"},
                        [client, letGo](const ListObjectsOutcome&) { letGo.wait(); });
    client.reset();
    released.set_value();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!watched.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(watched.expired());
}

TEST(ClientFaults, ThrowingContinuationIsToldAndTheClientGoesOn) {
    FaultServer server{{FaultReply::answer(200, oneObjectListing)}};
    const auto client = Client::make(configurationFor(server.endpoint()));
    testing::internal::CaptureStderr();
    std::promise<void> thrown;
    client->listObjects(ListObjectsRequest{"kvarnelbux"}, [&](const ListObjectsOutcome&) {
        thrown.set_value();
        throw std::runtime_error{"from the test"};
    });
    thrown.get_future().wait();
    const auto next = listAndWait(*client);
    // The throwing worker writes its line after the promise is kept, and the next listing may
    // have run on the other worker meanwhile: give it time to write.
    std::this_thread::sleep_for(std::chrono::milliseconds{300});
    const auto told = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->outcome.succeeded());
    EXPECT_NE(told.find("from the test"), std::string::npos) << told;
}

} // namespace
} // namespace storage
