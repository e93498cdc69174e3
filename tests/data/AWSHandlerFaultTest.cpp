// The cloud check against servers that fail, or list keys no download may follow.
#include "data/AWSHandler.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/data/AWSHandlerTestSupport.h"
#include "tests/support/MemoryLimit.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/s3/FaultServer.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace awstest;
using testsupport::FaultReply;
using testsupport::FaultServer;
using testsupport::RefusingPort;

// The fault server checks no signature, but the client signs every request all the same.
const storage::StaticCredentials keyPair = testsupport::testKeyPair();

// A ListBucketResult with these keys, all of the one date.
std::string listingDated(const std::vector<std::string>& keys, const std::string& date) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)"
                      "<Name>kvarnelbux</Name>";
    for (const auto& key : keys) {
        xml +=
            "<Contents><Key>" + key + "</Key><LastModified>" + date + "</LastModified></Contents>";
    }
    return xml + "</ListBucketResult>";
}

// The keys dated well after the device's list.
std::string listingOf(const std::vector<std::string>& keys) {
    return listingDated(keys, "2026-01-01T00:00:00.000Z");
}

const std::string listOfTheList = listingOf({"coordinates.csv"});

std::string requestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

constexpr const char* listingLine = "GET /kvarnelbux HTTP/1.1";
constexpr const char* downloadLine = "GET /kvarnelbux/coordinates.csv HTTP/1.1";

// The device holds a list dated before every object the servers list.
void holdOldList(const CloudCheckProcess& app) {
    writeFile(app.documents() / "coordinates.csv", oldList);
    setModificationTime(app.documents() / "coordinates.csv", utc(2020, 1, 1));
}

// A fault's ending: one post from the import, which read the list the device already had.
void expectStoredListImported(const CloudCheckProcess& app, const Finish& finish) {
    EXPECT_FALSE(finish.onMainThread);
    EXPECT_TRUE(finish.fileDownloadAborted);
    EXPECT_TRUE(AWSHandler::isCloudRetryUsed());
    EXPECT_EQ(readFile(app.documents() / "coordinates.csv"), oldList);
    EXPECT_EQ(app.storedNames(), namesIn(oldList));
    EXPECT_TRUE(flag("fileDownloadAborted"));
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
}

TEST(CloudCheckFaults, EveryFaultEndsOnceWithTheStoredListAndNothingLeftOver) {
    const std::string L = listingLine;
    const std::string D = downloadLine;
    const struct {
        const char* name;
        std::vector<FaultReply> script;
        // Each listing and download is tried twice by the client when the failure is
        // transient, and the check lists once more after its first failure.
        std::vector<std::string> requests;
        std::function<void(const CloudCheckProcess&)> prepare{};
    } cases[] = {
        {"server error status on the listing",
         {FaultReply::answer(500, "<Error><Code>InternalError</Code></Error>")},
         {L, L, L, L}},
        {"a listing that is not XML", {FaultReply::answer(200, "<html><body>hello")}, {L, L}},
        {"a listing cut off mid-way", {FaultReply::cutOff(listOfTheList, 60)}, {L, L, L, L}},
        {"a listing slower than the time-out", {FaultReply::stall()}, {L, L, L, L}},
        {"server error status on the download",
         {FaultReply::answer(200, listOfTheList), FaultReply::answer(503, ""),
          FaultReply::answer(503, ""), FaultReply::answer(200, listOfTheList),
          FaultReply::answer(503, "")},
         {L, D, D, L, D, D}},
        {"a download cut off mid-way",
         {FaultReply::answer(200, listOfTheList), FaultReply::cutOff(newList, newList.size() / 2),
          FaultReply::cutOff(newList, newList.size() / 2), FaultReply::answer(200, listOfTheList),
          FaultReply::cutOff(newList, newList.size() / 2)},
         {L, D, D, L, D, D}},
        {"a download slower than the time-out",
         {FaultReply::answer(200, listOfTheList), FaultReply::stall(), FaultReply::stall(),
          FaultReply::answer(200, listOfTheList), FaultReply::stall()},
         {L, D, D, L, D, D}},
        {"a download whose folder cannot be made",
         {FaultReply::answer(200, listingOf({"blocked/list.csv"}))},
         {L, L},
         [](const CloudCheckProcess& app) { writeFile(app.documents() / "blocked", "a file"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server{c.script};
        AWSHandler::setTimeoutsForTesting(1s, 100ms);
        CloudCheckProcess app{server.endpoint(), keyPair};
        holdOldList(app);
        if (c.prepare) {
            c.prepare(app);
        }
        const auto before = entriesBesideTheStore(app.documents());

        const auto started = std::chrono::steady_clock::now();
        const auto finish = app.connectAndWait();

        // Four silent attempts at most, each given up after the short time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
        expectStoredListImported(app, finish);
        std::vector<std::string> lines;
        for (const auto& head : server.requests()) {
            lines.push_back(requestLine(head));
        }
        EXPECT_EQ(lines, c.requests);
        EXPECT_EQ(entriesBesideTheStore(app.documents()), before);
    }
}

// The settings' attempt time-out is the client's, and the longest check that a waiter reckons
// with is counted in it.
TEST(CloudCheckFaults, TheSettingsAttemptTimeoutBoundsTheCheckAndItsWaiters) {
    FaultServer server{{FaultReply::stall()}};
    CloudCheckProcess app{server.endpoint(), keyPair};
    std::ofstream{foundation::AppHome::settingsFile(), std::ios::app} << "s3_timeout = 1\n";
    holdOldList(app);

    EXPECT_EQ(AWSHandler::longestCheckOnNetwork(), AWSHandler::longestCheckOnNetwork(1s));
    const auto started = std::chrono::steady_clock::now();
    expectStoredListImported(app, app.connectAndWait());
    // Two listings of two silent attempts each.
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
}

TEST(CloudCheckFaults, RefusedConnectionEndsOnceWithTheStoredList) {
    RefusingPort port;
    CloudCheckProcess app{port.endpoint(), keyPair};
    holdOldList(app);

    expectStoredListImported(app, app.connectAndWait());
}

TEST(CloudCheckFaults, NoNetworkOnAFirstRunKeepsTheSeedRows) {
    RefusingPort port;
    CloudCheckProcess app{port.endpoint(), keyPair};
    const auto seed = app.storedNames();

    const auto finish = app.connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_EQ(app.storedNames(), seed);
    EXPECT_FALSE(std::filesystem::exists(app.documents() / "coordinates.csv"));
    EXPECT_TRUE(flag("fileDownloadAborted"));
}

TEST(CloudCheckFaults, NoKeyPairEndsOnceWithTheStoredList) {
    FaultServer server{{FaultReply::answer(200, listOfTheList)}};
    CloudCheckProcess app{server.endpoint(), {}};
    holdOldList(app);

    expectStoredListImported(app, app.connectAndWait());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(CloudCheckFaults, CheckBeforeAnyConfigurationEndsOnceWithTheStoredList) {
    RefusingPort port;
    CloudCheckProcess app{port.endpoint(), keyPair};
    holdOldList(app);

    AWSHandler::updateFileIfNeeded(); // no awsConnection first
    const auto finish = app.waitForCheckEnd();

    // With no client there is no client thread: the import runs where the check started.
    EXPECT_TRUE(finish.onMainThread);
    EXPECT_TRUE(AWSHandler::isCloudRetryUsed());
    EXPECT_EQ(app.storedNames(), namesIn(oldList));
    EXPECT_TRUE(flag("fileDownloadAborted"));
}

// Runs in a child process: the stored list holds one line far larger than the memory the
// child may still take, so the import's allocation fails for real.
[[maybe_unused]] void checkWhoseImportRunsOutOfMemory() {
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
    };
    RefusingPort port;
    CloudCheckProcess app{port.endpoint(), {}};
    const auto seed = app.storedNames();
    {
        std::ofstream list{app.documents() / "coordinates.csv", std::ios::binary};
        list << "name;latitude;longitude;height;range\n";
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 200; ++i) {
            list << chunk;
        }
        list << ";59 54 30;10 45 0;120;40\n";
    }
    setFlag("databaseNeedsUpdate", true);
    if (!testsupport::limitMemoryToCurrentAnd(std::uint64_t{256} << 20)) {
        fail("no memory limit");
    }

    testing::internal::CaptureStderr();
    app.connectAndWait();
    const auto told = testing::internal::GetCapturedStderr();
    if (told.find("Error = std::bad_alloc") == std::string::npos) {
        fail(("the import did not run out of memory: " + told).c_str());
    }
    if (app.finishCount() != 1 || AWSHandler::isCloudCheckRunning()) {
        fail("the check did not end once");
    }
    if (app.storedNames() != seed || !flag("databaseNeedsUpdate")) {
        fail("the failed import changed the rows or the flag");
    }

    // The next activation starts a check again, which imports a list that fits.
    writeFile(app.documents() / "coordinates.csv", oldList);
    app.activateAndWait();
    if (app.finishCount() != 2 || app.storedNames() != namesIn(oldList) ||
        flag("databaseNeedsUpdate")) {
        fail("the next activation did not check again");
    }
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(CloudCheckFaults, AnImportThatRunsOutOfMemoryEndsTheCheckOnceAndLaterChecksRun) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for a memory limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkWhoseImportRunsOutOfMemory(), testing::ExitedWithCode(0), "");
#endif
}

TEST(CloudCheckFaults, AnObserverThatThrowsAtTheEndStillEndsTheCheck) {
    RefusingPort port;
    CloudCheckProcess app{port.endpoint(), keyPair};
    holdOldList(app);
    const char token = 0;
    std::atomic<int> thrown{0};
    foundation::NotificationCenter::defaultCenter().addObserver(
        &token, "loadingDataFinished", [&](const foundation::Notification&) {
            if (thrown++ == 0) {
                throw std::runtime_error{"an observer failed"};
            }
        });

    testing::internal::CaptureStderr();
    const auto finish = app.connectAndWait();
    const auto told = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_EQ(thrown.load(), 1);
    EXPECT_NE(told.find("an observer failed"), std::string::npos) << told;
    EXPECT_EQ(app.storedNames(), namesIn(oldList));
    EXPECT_FALSE(flag("databaseNeedsUpdate")) << "the list is in the store";

    // The check is over, so the next activation starts one.
    app.activateAndWait();
    EXPECT_EQ(thrown.load(), 2);
    foundation::NotificationCenter::defaultCenter().removeObserver(&token);
}

TEST(CloudCheckRetry, FirstFailureOfTheProcessListsOnceMoreAndLaterFailuresDoNot) {
    FaultServer server{{FaultReply::answer(500, "")}};
    CloudCheckProcess app{server.endpoint(), keyPair};
    holdOldList(app);

    expectStoredListImported(app, app.connectAndWait());
    EXPECT_EQ(server.requestCount(), 4u) << "two listings, each tried twice by the client";

    expectStoredListImported(app, app.activateAndWait());
    EXPECT_EQ(server.requestCount(), 6u) << "one listing: the retry is used up";
}

TEST(CloudCheckRetry, RetriedListingCarriesTheSameCheckOn) {
    FaultServer server{{FaultReply::answer(500, ""), FaultReply::answer(500, ""),
                        FaultReply::answer(200, listOfTheList), FaultReply::answer(200, newList)}};
    CloudCheckProcess app{server.endpoint(), keyPair};
    holdOldList(app);

    const auto finish = app.connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(readFile(app.documents() / "coordinates.csv"), newList);
    EXPECT_EQ(app.storedNames(), namesIn(newList));
    EXPECT_FALSE(flag("fileDownloadAborted"));
    EXPECT_FALSE(flag("databaseNeedsUpdate"));
}

TEST(CloudCheckRetry, ListingAfterAFailedDownloadTakesTheFirstObjectWhateverItsDate) {
    // "coordinates.csv" is older than the device's list; "zeta.csv" is missing.
    const std::string listing =
        R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult><Name>kvarnelbux</Name>)"
        "<Contents><Key>coordinates.csv</Key><LastModified>2010-01-01T00:00:00Z</LastModified>"
        "</Contents><Contents><Key>zeta.csv</Key><LastModified>2010-01-01T00:00:00Z"
        "</LastModified></Contents></ListBucketResult>";
    FaultServer server{{FaultReply::answer(200, listing), FaultReply::answer(500, ""),
                        FaultReply::answer(500, ""), FaultReply::answer(200, listing),
                        FaultReply::answer(200, newList)}};
    CloudCheckProcess app{server.endpoint(), keyPair};
    holdOldList(app);

    app.connectAndWait();

    std::vector<std::string> lines;
    for (const auto& head : server.requests()) {
        lines.push_back(requestLine(head));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{listingLine, "GET /kvarnelbux/zeta.csv HTTP/1.1",
                                               "GET /kvarnelbux/zeta.csv HTTP/1.1", listingLine,
                                               downloadLine}));
    EXPECT_EQ(app.storedNames(), namesIn(newList));
    EXPECT_FALSE(std::filesystem::exists(app.documents() / "zeta.csv"));
    EXPECT_FALSE(flag("fileDownloadAborted"));
}

// A server whose clock runs ahead dates its objects in the future. Were a download dated by the
// device's clock, "a.csv" would be newer than its file at every check, be downloaded at each,
// and the list behind it never; dated as the object, it is downloaded once.
TEST(CloudCheckDates, ObjectsDatedAheadAreDownloadedOnceAndTheListBehindThemRefreshes) {
    const auto listing = listingDated({"a.csv", "coordinates.csv"}, "2030-01-01T00:00:00.000Z");
    const std::string date = "Tue, 01 Jan 2030 00:00:00 GMT";
    FaultServer server{{FaultReply::answer(200, listing), FaultReply::dated("bucket's a", date),
                        FaultReply::answer(200, listing), FaultReply::dated(newList, date),
                        FaultReply::answer(200, listing)}};
    CloudCheckProcess app{server.endpoint(), keyPair};
    holdOldList(app);

    app.connectAndWait();
    EXPECT_EQ(readFile(app.documents() / "a.csv"), "bucket's a");
    EXPECT_EQ(app.storedNames(), namesIn(oldList));
    const auto second = app.activateAndWait();
    EXPECT_FALSE(second.onMainThread) << "the list was downloaded and imported";
    EXPECT_EQ(app.storedNames(), namesIn(newList));
    const auto third = app.activateAndWait();
    EXPECT_TRUE(third.onMainThread) << "nothing was downloaded";

    ASSERT_EQ(server.requestCount(), 5u);
    EXPECT_EQ(requestLine(server.requests()[1]), "GET /kvarnelbux/a.csv HTTP/1.1");
    EXPECT_EQ(requestLine(server.requests()[3]), downloadLine);
    EXPECT_EQ(requestLine(server.requests()[4]), listingLine);
    const auto& files = foundation::FileManager::defaultManager();
    for (const char* name : {"a.csv", "coordinates.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.modificationDate(app.documents() / name), utc(2030, 1, 1));
    }
}

TEST(CloudCheckKeys, KeysThatNameNoFileInDocumentsArePassedOver) {
    testsupport::ScopedDirectory outside;
    const auto absolute = outside.path() / "absolute.csv";
    FaultServer server{
        {FaultReply::answer(200, listingOf({"../climbs-out.csv", absolute.string(),
                                            "a/../../climbs-out-too.csv", ".", "sub/..", "folder/",
                                            "link/through-link.csv", "coordinates.csv"})),
         FaultReply::answer(200, newList)}};
    CloudCheckProcess app{server.endpoint(), keyPair};
    holdOldList(app);
    std::filesystem::create_directory_symlink(outside.path(), app.documents() / "link");
    const auto documentsBefore = entriesBesideTheStore(app.documents());
    const auto home = app.documents().parent_path();

    const auto finish = app.connectAndWait();

    EXPECT_FALSE(finish.onMainThread);
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(requestLine(server.requests()[1]), downloadLine);
    EXPECT_EQ(app.storedNames(), namesIn(newList));
    EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << "written through the link";
    EXPECT_FALSE(std::filesystem::exists(home / "climbs-out.csv"));
    EXPECT_FALSE(std::filesystem::exists(home / "climbs-out-too.csv"));
    EXPECT_EQ(entriesBesideTheStore(app.documents()), documentsBefore);
}

} // namespace
