// The app itself killed with SIGKILL in the middle of its list check: nothing it leaves may
// mix old and new rows, keep an unfinished download, or keep the next launch from starting.
#include "tests/support/AppProcess.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/StoreRows.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/UnnamedFiles.h"
#include "tests/support/s3/FaultServer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::rowCount;

constexpr std::size_t listLines = 1'000'000;
constexpr int killRounds = 20;

// The app headless on the home's script, the home its work folder.
class ScriptedApp : public testsupport::AppProcess {
public:
    ScriptedApp(const fs::path& home, const fs::path& script)
        : AppProcess{
              {"--offscreen", "--home", home.string(), "--script", script.string()}, {}, home} {}
};

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out{file, std::ios::binary | std::ios::trunc};
    out << text;
    ASSERT_TRUE(out.good()) << file;
}

std::string readText(const fs::path& file) {
    std::ifstream in{file, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

// Every entry of the folder except the store's own files, with its size.
std::vector<std::string> entriesBesideTheStore(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator{folder}) {
        auto name = fs::relative(entry.path(), folder).string();
        if (!name.starts_with("TransmittersDB.sqlite")) {
            entries.push_back(std::move(name));
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A home whose Documents hold the list of a million lines.
fs::path homeWithList(const testsupport::ScopedDirectory& home, const std::string& list) {
    const auto documents = home.path() / "Documents";
    fs::create_directories(documents);
    writeText(documents / "coordinates.csv", list);
    writeText(home.path() / "import.script", "wait notification loadingDataFinished 240\nquit\n");
    return documents;
}

std::string millionLineList() {
    std::string list = "name;latitude;longitude;height;range\n";
    list.reserve(48 * listLines);
    for (std::size_t i = 0; i < listLines; ++i) {
        list += "Transmitter " + std::to_string(i) + ";" + std::to_string(58 + i % 12) + " " +
                std::to_string(i % 60) + " 30;" + std::to_string(5 + i % 25) + " " +
                std::to_string((i / 60) % 60) + " 0;" + std::to_string(50 + i % 300) + ";" +
                std::to_string(10 + i % 90) + "\n";
    }
    return list;
}

constexpr const char* checkStarts = "the bucket is not reached";

constexpr const char* seedVariable = "TF_APP_KILL_SEED";

// The seed of the kill moments: the environment's, to replay a failed run (the moments are
// fractions of the import's time, which the run measures afresh), else a new one. Nothing when
// the environment's is not a whole number.
std::optional<unsigned> killSeed() {
    const char* given = std::getenv(seedVariable);
    if (given == nullptr || *given == '\0') {
        return std::random_device{}();
    }
    unsigned seed = 0;
    const auto end = given + std::strlen(given);
    const auto [stop, error] = std::from_chars(given, end, seed);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return seed;
}

// A check without a key pair fails its listing twice and then imports the stored list: each
// launch imports the million lines of Documents/coordinates.csv over the seed's rows. Killed at
// random moments of that import, the store must hold all the seed's rows or all the list's, and
// the next launch must start (each round's launch is the relaunch after the round before). The
// rounds run in a few homes at once, to keep the test's time within bounds.
TEST(AppKill, KilledDuringTheImportTheStoreHoldsAllOldOrAllNewRows) {
    constexpr int lanes = 4;
    const auto seed = killSeed();
    ASSERT_TRUE(seed) << seedVariable << " is not a whole number: " << std::getenv(seedVariable);
    std::printf("the kill moments come from seed %u (%s=%u replays them)\n", *seed, seedVariable,
                *seed);
    RecordProperty("seed", std::to_string(*seed));

    const auto list = millionLineList();
    std::vector<testsupport::ScopedDirectory> homes(lanes);
    std::vector<fs::path> stores;
    for (const auto& home : homes) {
        stores.push_back(homeWithList(home, list) / "TransmittersDB.sqlite");
    }
    const auto script = [&](int lane) { return homes[lane].path() / "import.script"; };

    // One whole run: the seed's row count, and how long the import takes from the check's start.
    std::int64_t seedRows = 0;
    Clock::duration importTime{};
    {
        ScriptedApp app{homes[0].path(), script(0)};
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(app.waitForLog(checkStarts, Clock::now() + 120s)) << app.log();
        seedRows = rowCount(stores[0]);
        const auto checkStarted = Clock::now();
        ASSERT_TRUE(app.waitForExit(Clock::now() + 240s)) << app.log();
        importTime = Clock::now() - checkStarted;
        ASSERT_EQ(rowCount(stores[0]), static_cast<std::int64_t>(listLines));
    }
    ASSERT_GT(seedRows, 0);
    ASSERT_NE(seedRows, static_cast<std::int64_t>(listLines));

    std::atomic<int> sawOld{0};
    std::atomic<int> sawNew{0};
    const auto killAtRandomMoments = [&](int lane) {
        std::seed_seq laneSeed{*seed, static_cast<unsigned>(lane)};
        std::mt19937 random{laneSeed};
        std::uniform_int_distribution<long> moment{
            0, std::chrono::duration_cast<std::chrono::microseconds>(importTime).count()};
        for (int round = 0; round < killRounds / lanes; ++round) {
            const auto where = "lane " + std::to_string(lane) + " round " + std::to_string(round);
            ScriptedApp app{homes[lane].path(), script(lane)};
            if (!app.started() || !app.waitForLog(checkStarts, Clock::now() + 120s)) {
                ADD_FAILURE() << where << ": the relaunch did not start\n" << app.log();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds{moment(random)});
            app.kill();

            const auto rows = rowCount(stores[lane]);
            EXPECT_TRUE(rows == seedRows || rows == static_cast<std::int64_t>(listLines))
                << where << ": " << rows << " rows, neither the seed's " << seedRows
                << " nor the list's " << listLines;
            (rows == seedRows ? sawOld : sawNew) += 1;
            EXPECT_EQ(app.log().find("Sanitizer"), std::string::npos) << where << app.log();
        }
        // After the last kill, a launch still goes all the way.
        ScriptedApp last{homes[lane].path(), script(lane)};
        EXPECT_TRUE(last.waitForExit(Clock::now() + 240s)) << "lane " << lane << last.log();
        EXPECT_EQ(rowCount(stores[lane]), static_cast<std::int64_t>(listLines));
        EXPECT_EQ(entriesBesideTheStore(stores[lane].parent_path()),
                  std::vector<std::string>{"coordinates.csv"});
    };
    std::vector<std::thread> running;
    for (int lane = 0; lane < lanes; ++lane) {
        running.emplace_back(killAtRandomMoments, lane);
    }
    for (auto& lane : running) {
        lane.join();
    }
    EXPECT_EQ(sawOld + sawNew, killRounds);
    std::printf("killed %d times: %d with the seed's rows, %d with the list's\n", killRounds,
                sawOld.load(), sawNew.load());
}

// Killed while the list's body is arriving, the app leaves no unfinished download behind, and
// the previous list stays as it was for the next launch, which downloads the list whole.
TEST(AppKill, KilledDuringADownloadLeavesNothingBehind) {
    const std::string oldList = "name;latitude;longitude;height;range\n"
                                "Old Alpha;59 54 30;10 45 0;120;40\n";
    std::string newList = "name;latitude;longitude;height;range\n";
    for (int i = 0; i < 20000; ++i) {
        newList += "New " + std::to_string(i) + ";63 25 0;10 23 0;200;60\n";
    }
    const std::string listing =
        R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult><Name>kvarnelbux</Name>)"
        "<Contents><Key>coordinates.csv</Key><LastModified>2026-01-01T00:00:00.000Z"
        "</LastModified></Contents></ListBucketResult>";
    testsupport::ScopedDirectory home;
    const auto documents = home.path() / "Documents";
    fs::create_directories(documents);
    const auto list = documents / "coordinates.csv";
    writeText(list, oldList);
    fs::last_write_time(list, fs::file_time_type::clock::now() - std::chrono::hours{24 * 400});
    const auto script = home.path() / "check.script";
    writeText(script, "wait notification loadingDataFinished 60\nquit\n");
    const auto settings = [&](const std::string& endpoint) {
        writeText(home.path() / "settings.ini",
                  testsupport::testKeyPairSettings() + "s3_endpoint = " + endpoint + "\n");
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The later rounds' apps find unnamed files refused, as on a file system without them.
        std::optional<testsupport::UnnamedFilesRefusedForChildren> refused;
        if (round > 0) {
            refused.emplace();
        }
        const bool unnamed = !refused && testsupport::unnamedFilesWorkIn(documents);
        testsupport::FaultServer server{
            {testsupport::FaultReply::answer(200, listing),
             testsupport::FaultReply::hold(newList, newList.size() / 2)}};
        settings(server.endpoint());
        ScriptedApp app{home.path(), script};
        ASSERT_TRUE(app.started());
        const auto deadline = Clock::now() + 60s;
        while (server.requestCount() < 2 && Clock::now() < deadline && !app.ended()) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(server.requestCount(), 2u) << app.log();
        const auto writing = testsupport::waitForFileBeingWritten(
            documents, ".coordinates.csv.part-", newList.size() / 2, Clock::now() + 30s);
        ASSERT_TRUE(writing) << "the first half never reached a file\n" << app.log();
        ASSERT_TRUE(app.kill()) << "the app ended before the kill\n" << app.log();

        EXPECT_EQ(readText(list), oldList);
        // Where unnamed files work the kill leaves nothing; elsewhere only this download's
        // hidden file, as the start cleared the one an earlier kill left.
        const auto left = unnamed ? std::vector<std::string>{"coordinates.csv"}
                                  : std::vector<std::string>{*writing, "coordinates.csv"};
        EXPECT_EQ(entriesBesideTheStore(documents), left);
    }

    testsupport::FaultServer server{{testsupport::FaultReply::answer(200, listing),
                                     testsupport::FaultReply::answer(200, newList)}};
    settings(server.endpoint());
    ScriptedApp app{home.path(), script};
    ASSERT_TRUE(app.waitForExit(Clock::now() + 60s)) << app.log();
    EXPECT_EQ(readText(list), newList);
    EXPECT_EQ(rowCount(documents / "TransmittersDB.sqlite"), 20000);
    EXPECT_EQ(entriesBesideTheStore(documents), std::vector<std::string>{"coordinates.csv"});
}

} // namespace
