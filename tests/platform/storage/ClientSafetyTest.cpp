// What the client must never do: send a header line of a key's choice, let plain http leave the
// machine through a proxy, or leave an unfinished download under a name.
#include "platform/storage/Client.h"
#include "tests/platform/storage/ClientWaiting.h"
#include "tests/platform/storage/StorageTestFolder.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/UnnamedFiles.h"
#include "tests/support/s3/FaultServer.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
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

const StaticCredentials keyPair = testsupport::testKeyPair();

const std::string emptyListing =
    R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult><Name>kvarnelbux</Name>)"
    R"(</ListBucketResult>)";

ServiceConfiguration configurationFor(const std::string& endpoint,
                                      StaticCredentials credentials = keyPair) {
    ServiceConfiguration configuration{"eu-west-1", std::move(credentials)};
    configuration.setEndpoint(endpoint);
    configuration.setMaxRetryCount(0);
    configuration.setRequestTimeout(5s);
    configuration.setResourceTimeout(10s);
    return configuration;
}

// The proxy variables of the environment, set for the object's life; every other proxy
// setting of the machine is put aside meanwhile.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const std::string& proxy) {
        for (const char* name : names) {
            if (const char* value = std::getenv(name)) {
                m_saved.emplace_back(name, value);
            }
            ::unsetenv(name);
        }
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::setenv(name, proxy.c_str(), 1);
        }
    }
    ~ProxyEnvironment() {
        for (const char* name : names) {
            ::unsetenv(name);
        }
        for (const auto& [name, value] : m_saved) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static constexpr const char* names[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                            "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                            "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST(ClientSafety, KeyPairWithABlankOrControlCharacterIsRefusedWithoutARequest) {
    const struct {
        const char* name;
        StaticCredentials credentials;
    } cases[] = {
        {"id with CR LF and a header",
         {keyPair.accessKeyId + "\r\nX-Chosen: 1", keyPair.secretAccessKey}},
        {"id with a blank", {"AKIAIOSF ODNN7EXAMPLE", keyPair.secretAccessKey}},
        {"id with a tab", {"AKIAIOSF\tODNN7EXAMPLE", keyPair.secretAccessKey}},
        {"secret with a line feed", {keyPair.accessKeyId, Secret{"wJalrXUtnFEMI/K7MDENG\nbPxRfi"}}},
        {"secret with DEL",
         {keyPair.accessKeyId, Secret{"wJalrXUtnFEMI/K7MDENG\x7f"
                                      "bPxRfi"}}},
        {"secret with a NUL", {keyPair.accessKeyId, Secret{std::string{"wJalrXUtn\0FEMI", 14}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server{{FaultReply::answer(200, emptyListing)}};
        const auto client = Client::make(configurationFor(server.endpoint(), c.credentials));

        testing::internal::CaptureStderr();
        const auto listed = listAndWait(*client);
        const auto told = testing::internal::GetCapturedStderr();

        ASSERT_TRUE(listed);
        ASSERT_FALSE(listed->outcome.succeeded());
        EXPECT_EQ(listed->outcome.error()->kind, ErrorKind::Configuration);
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
        EXPECT_NE(told.find("blank or a control character"), std::string::npos) << told;
        EXPECT_EQ(told.find("wJalr"), std::string::npos) << "the secret was written";
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

TEST(ClientSafety, LoopbackRequestsNeverGoThroughAProxy) {
    FaultServer proxy{{FaultReply::answer(200, emptyListing)}};
    FaultServer server{{FaultReply::answer(200, emptyListing)}};
    const ProxyEnvironment environment{proxy.endpoint()};
    const auto client = Client::make(configurationFor(server.endpoint()));

    const auto listed = listAndWait(*client);

    ASSERT_TRUE(listed);
    ASSERT_TRUE(listed->outcome.succeeded()) << listed->outcome.error()->message;
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(proxy.requestCount(), 0u) << proxy.requests().front();
}

TEST(ClientSafety, HttpsEndpointsKeepTheUsersProxy) {
    FaultServer proxy{{FaultReply::answer(403, "")}};
    const ProxyEnvironment environment{proxy.endpoint()};
    const auto client = Client::make(configurationFor("https://s3.example.invalid"));

    const auto listed = listAndWait(*client);

    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->outcome.succeeded());
    ASSERT_EQ(proxy.requestCount(), 1u);
    EXPECT_EQ(proxy.requests()[0].rfind("CONNECT s3.example.invalid:443 ", 0), 0u)
        << proxy.requests()[0];
}

// Halfway through a download the target is the old file. Where unnamed files work nothing
// else is there; elsewhere the download's hidden file, which goes when the download does.
TEST(ClientSafety, DownloadUnderWayLeavesTheTargetAsItWas) {
    const std::string list(256 * 1024, 'x');
    FaultServer server{{FaultReply::hold(list, list.size() / 2)}};
    StorageTestFolder documents;
    const auto target = documents.path() / "coordinates.csv";
    writeFile(target, "old list");
    const bool unnamed = testsupport::unnamedFilesWorkIn(documents.path());
    auto client = Client::make(configurationFor(server.endpoint()));
    std::optional<storage_test::Finished<DownloadOutcome>> downloaded;
    std::thread waiting{[&] { downloaded = downloadAndWait(*client, "coordinates.csv", target); }};

    const auto writing = testsupport::waitForFileBeingWritten(
        documents.path(), ".coordinates.csv.part-", list.size() / 2,
        std::chrono::steady_clock::now() + 30s);

    EXPECT_TRUE(writing) << "the first half never reached a file";
    EXPECT_EQ(readFile(target), "old list");
    if (unnamed) {
        EXPECT_EQ(writing, std::optional<std::string>{""});
        EXPECT_EQ(documents.entries(), std::set<std::string>{"coordinates.csv"});
    } else if (writing) {
        EXPECT_EQ(documents.entries(), (std::set<std::string>{"coordinates.csv", *writing}));
    }
    client.reset(); // cancels the download
    waiting.join();
    ASSERT_TRUE(downloaded);
    EXPECT_FALSE(downloaded->outcome.succeeded());
    EXPECT_EQ(readFile(target), "old list");
    EXPECT_EQ(documents.entries(), std::set<std::string>{"coordinates.csv"});
}

// A download gets the mode any file the process makes gets, whichever road it took.
TEST(ClientSafety, ADownloadHasTheModeOfAFileMadeUnderTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        FaultServer server{{FaultReply::answer(200, "the list")}};
        StorageTestFolder documents;
        const auto target = documents.path() / "coordinates.csv";
        const auto client = Client::make(configurationFor(server.endpoint()));
        const mode_t old = ::umask(mask);
        const auto downloaded = downloadAndWait(*client, "coordinates.csv", target);
        writeFile(documents.path() / "ordinary", "x");
        ::umask(old);
        ASSERT_TRUE(downloaded);
        ASSERT_TRUE(downloaded->outcome.succeeded()) << downloaded->outcome.error()->message;
        EXPECT_EQ(std::filesystem::status(target).permissions(),
                  std::filesystem::status(documents.path() / "ordinary").permissions());
    }
}

// Without /proc an unnamed file could never be given its name; the download takes the named
// road and ends under its target's name.
TEST(ClientSafety, WithoutProcADownloadStillEndsUnderItsName) {
    FaultServer server{{FaultReply::answer(200, "the list")}};
    StorageTestFolder documents;
    const auto target = documents.path() / "coordinates.csv";
    const auto told = testsupport::withoutProc([&]() -> std::string {
        const auto client = Client::make(configurationFor(server.endpoint()));
        const auto downloaded = downloadAndWait(*client, "coordinates.csv", target);
        if (!downloaded) {
            return "the download never ended";
        }
        return downloaded->outcome.succeeded() ? "" : downloaded->outcome.error()->message;
    });
    EXPECT_EQ(told, "");
    EXPECT_EQ(readFile(target), "the list");
    EXPECT_EQ(documents.entries(), std::set<std::string>{"coordinates.csv"});
}

TEST(ClientSafety, UnfinishedDownloadsAreRemovedAndNothingElse) {
    StorageTestFolder documents;
    const auto& folder = documents.path();
    std::filesystem::create_directories(folder / "notes/2024");
    for (const char* name :
         {".coordinates.csv.part-Ab3xYz", ".a.part-000000", "notes/2024/.read me.txt.part-q1W2e3",
          "coordinates.csv", ".coordinates.csv.part-12345", ".part-abcdef", "a.part-abcdef",
          ".settings", "notes/2024/read me.txt"}) {
        writeFile(folder / name, "x");
    }

    removeUnfinishedDownloads(folder);

    EXPECT_EQ(documents.entries(),
              (std::set<std::string>{".coordinates.csv.part-12345", ".part-abcdef", ".settings",
                                     "a.part-abcdef", "coordinates.csv", "notes", "notes/2024",
                                     "notes/2024/read me.txt"}));
}

} // namespace
} // namespace storage
