// The client against a real S3-compatible server that checks every signature.
#include "platform/storage/Client.h"
#include "tests/platform/storage/ClientWaiting.h"
#include "tests/platform/storage/StorageTestFolder.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/s3/MotoBucketTest.h"

#include <gtest/gtest.h>
#include <set>

namespace storage {
namespace {

using namespace std::chrono_literals;
using storage_test::downloadAndWait;
using storage_test::listAndWait;
using storage_test::readFile;
using storage_test::StorageTestFolder;
using storage_test::writeFile;
using testsupport::MotoServer;

class ClientAgainstMoto : public testsupport::MotoBucketTest {
protected:
    static std::shared_ptr<Client> clientWith(StaticCredentials credentials) {
        ServiceConfiguration configuration{"eu-west-1", std::move(credentials)};
        configuration.setEndpoint(s_server->endpoint());
        configuration.setRequestTimeout(5s);
        configuration.setResourceTimeout(10s);
        return Client::make(configuration);
    }
    static std::shared_ptr<Client> client() { return clientWith(s_server->credentials()); }

    StorageTestFolder m_documents;
};

TEST_F(ClientAgainstMoto, ListsTheBucketInKeyOrderWithUploadTimesOnAClientThread) {
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    for (const char* key : {"zeta.csv", "coordinates.csv", "dir/a b.csv"}) {
        s_server->putObject(bucket, key, std::string{"content of "} + key);
    }
    const auto after = std::chrono::system_clock::now();

    const auto listed = listAndWait(*client());
    ASSERT_TRUE(listed) << "the listing never ended";
    ASSERT_TRUE(listed->outcome.succeeded()) << listed->outcome.error()->message;
    EXPECT_NE(listed->thread, std::this_thread::get_id());
    const auto& contents = listed->outcome.result().contents;
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0].key, "coordinates.csv");
    EXPECT_EQ(contents[1].key, "dir/a b.csv");
    EXPECT_EQ(contents[2].key, "zeta.csv");
    for (const auto& object : contents) {
        EXPECT_GE(object.lastModified, before) << object.key;
        EXPECT_LE(object.lastModified, after) << object.key;
    }
}

TEST_F(ClientAgainstMoto, EmptyBucketListsAsAnEmptyListNotAnError) {
    const auto listed = listAndWait(*client());
    ASSERT_TRUE(listed);
    ASSERT_TRUE(listed->outcome.succeeded()) << listed->outcome.error()->message;
    EXPECT_TRUE(listed->outcome.result().contents.empty());
}

TEST_F(ClientAgainstMoto, MissingBucketIsAnHttpError) {
    const auto listed = listAndWait(*client(), "no-such-bucket");
    ASSERT_TRUE(listed);
    ASSERT_FALSE(listed->outcome.succeeded());
    EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Http);
    EXPECT_EQ(listed->outcome.error()->httpStatus, 404);
    EXPECT_NE(listed->outcome.error()->message.find("NoSuchBucket"), std::string::npos);
}

TEST_F(ClientAgainstMoto, RequestsSignedWithAWrongSecretAreRefused) {
    s_server->putObject(bucket, "coordinates.csv", "new list");
    writeFile(m_documents.path() / "coordinates.csv", "old list");
    const std::string wrongSecret = "WRONGwrongWRONGwrongWRONGwrongWRONGwrong";
    const auto impostor =
        clientWith(StaticCredentials{s_server->credentials().accessKeyId, Secret{wrongSecret}});

    const auto listed = listAndWait(*impostor);
    ASSERT_TRUE(listed);
    ASSERT_FALSE(listed->outcome.succeeded());
    const auto downloaded =
        downloadAndWait(*impostor, "coordinates.csv", m_documents.path() / "coordinates.csv");
    ASSERT_TRUE(downloaded);
    ASSERT_FALSE(downloaded->outcome.succeeded());

    for (const Error* error : {listed->outcome.error(), downloaded->outcome.error()}) {
        EXPECT_EQ(error->kind, ErrorKind::Http);
        EXPECT_EQ(error->httpStatus, 403);
        EXPECT_NE(error->message.find("SignatureDoesNotMatch"), std::string::npos)
            << error->message;
        EXPECT_EQ(error->message.find(wrongSecret), std::string::npos);
        EXPECT_EQ(error->message.find(s_server->credentials().accessKeyId), std::string::npos);
    }
    EXPECT_EQ(readFile(m_documents.path() / "coordinates.csv"), "old list");
    EXPECT_EQ(m_documents.entries(), std::set<std::string>{"coordinates.csv"});
}

TEST_F(ClientAgainstMoto, DownloadReplacesOrCreatesTheTargetWithTheWholeObject) {
    std::string large;
    for (int i = 0; i < (1 << 20) + 7; ++i) {
        large.push_back(static_cast<char>(i * 31 % 256));
    }
    const struct {
        const char* key;
        const char* target;
        std::string content;
        const char* oldContent; // null: no file there before
    } cases[] = {
        {"coordinates.csv", "coordinates.csv", "name;lat;lon;alt;range\nA;1;2;3;4\n", nullptr},
        {"coordinates.csv", "coordinates.csv", "name;lat;lon;alt;range\nB;5;6;7;8\n",
         "an older, longer list that must not survive in any part"},
        {"dir/a b.csv", "dir/a b.csv", "x", "y"},
        {"empty.csv", "empty.csv", "", "not empty"},
        {"large.bin", "large.bin", large, nullptr},
    };
    std::filesystem::create_directory(m_documents.path() / "dir");
    const auto theClient = client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        s_server->putObject(bucket, c.key, c.content);
        const auto target = m_documents.path() / c.target;
        if (c.oldContent != nullptr) {
            writeFile(target, c.oldContent);
        }
        const auto entriesBefore = m_documents.entries();

        const auto downloaded = downloadAndWait(*theClient, c.key, target);
        ASSERT_TRUE(downloaded) << "the download never ended";
        ASSERT_TRUE(downloaded->outcome.succeeded()) << downloaded->outcome.error()->message;
        EXPECT_NE(downloaded->thread, std::this_thread::get_id());
        EXPECT_EQ(downloaded->outcome.result().size, c.content.size());
        EXPECT_TRUE(readFile(target) == c.content) << "the target holds something else";
        auto expectedEntries = entriesBefore;
        expectedEntries.insert(c.target);
        EXPECT_EQ(m_documents.entries(), expectedEntries);
    }
}

TEST_F(ClientAgainstMoto, FailedDownloadLeavesTheTargetAsItWasAndNoTemporaryFile) {
    writeFile(m_documents.path() / "coordinates.csv", "old list");
    const auto missing =
        downloadAndWait(*client(), "coordinates.csv", m_documents.path() / "coordinates.csv");
    ASSERT_TRUE(missing);
    ASSERT_FALSE(missing->outcome.succeeded());
    EXPECT_EQ(missing->outcome.error()->kind, ErrorKind::Http);
    EXPECT_EQ(missing->outcome.error()->httpStatus, 404);
    EXPECT_EQ(readFile(m_documents.path() / "coordinates.csv"), "old list");
    EXPECT_EQ(m_documents.entries(), std::set<std::string>{"coordinates.csv"});

    s_server->putObject(bucket, "coordinates.csv", "new list");
    const auto noFolder =
        downloadAndWait(*client(), "coordinates.csv", m_documents.path() / "absent" / "list.csv");
    ASSERT_TRUE(noFolder);
    ASSERT_FALSE(noFolder->outcome.succeeded());
    EXPECT_EQ(noFolder->outcome.error()->kind, ErrorKind::File);
    EXPECT_EQ(m_documents.entries(), std::set<std::string>{"coordinates.csv"});
}

TEST_F(ClientAgainstMoto, ManyRequestsAtOnceAllEndOnTheClientsOwnThreads) {
    s_server->putObject(bucket, "coordinates.csv", "list");
    const auto theClient = client();
    constexpr int count = 8;
    std::mutex mutex;
    std::condition_variable done;
    std::set<std::thread::id> threads;
    int finished = 0;
    int failed = 0;
    const auto record = [&](bool succeeded) {
        std::lock_guard lock{mutex};
        threads.insert(std::this_thread::get_id());
        failed += succeeded ? 0 : 1;
        ++finished;
        done.notify_all();
    };
    for (int i = 0; i < count; ++i) {
        theClient->listObjects(ListObjectsRequest{bucket}, [&](const ListObjectsOutcome& outcome) {
            record(outcome.succeeded());
        });
        theClient->download(
            DownloadRequest{bucket, "coordinates.csv",
                            m_documents.path() / ("copy" + std::to_string(i) + ".csv")},
            [&](const DownloadOutcome& outcome) { record(outcome.succeeded()); });
    }
    std::unique_lock lock{mutex};
    ASSERT_TRUE(done.wait_for(lock, 30s, [&] { return finished == 2 * count; }));
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    EXPECT_LE(threads.size(), 2u);
}

class ClientAgainstTls : public testing::Test {};

TEST_F(ClientAgainstTls, CertificateThatCannotBeVerifiedIsRefused) {
    std::unique_ptr<MotoServer> server;
    try {
        server = MotoServer::startWithSelfSignedTls();
    } catch (const std::exception& failure) {
        FAIL() << failure.what();
    }
    ServiceConfiguration configuration{"eu-west-1", testsupport::testKeyPair()};
    configuration.setEndpoint(server->endpoint());
    configuration.setRequestTimeout(5s);
    configuration.setResourceTimeout(10s);
    const auto listed = listAndWait(*Client::make(configuration));
    ASSERT_TRUE(listed);
    ASSERT_FALSE(listed->outcome.succeeded());
    EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Network);
    EXPECT_NE(listed->outcome.error()->message.find("certificate"), std::string::npos)
        << listed->outcome.error()->message;
}

} // namespace
} // namespace storage
