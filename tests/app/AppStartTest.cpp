// The app's own binary at its start: what it refuses, where its snapshots go, how long its walk
// waits for the list check, what it remembers of the device, and a display it cannot open.

#include "AppTest.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/s3/FaultServer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <locale.h>

namespace {

namespace fs = std::filesystem;
using apptest::describeRun;
using apptest::systemReason;
using namespace std::chrono_literals;

// The position question's buttons, as its console line ends.
constexpr const char* positionQuestion = "[Don\xE2\x80\x99t Allow | Allow]";

class AppStartTest : public apptest::AppTest {};

struct Refusal {
    const char* name;
    std::vector<std::string> arguments;
    const char* told;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RefusedStartTest : public AppStartTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedStartTest, EndsWithOneLineBeforeTheAppStarts) {
    fs::create_directories(work() / "scripts");
    std::ofstream{work() / "scripts" / "huge-answer.script"} << "answer 1e300\n";
    auto arguments = GetParam().arguments;
    for (auto& argument : arguments) {
        if (argument.starts_with("WORK/")) {
            argument = (work() / argument.substr(5)).string();
        }
    }
    // The home first: a case may end in a flag without its value.
    arguments.insert(arguments.begin(), {"--home", home().string()});
    const auto run = this->run(arguments, {});
    ASSERT_EQ(run.exitCode, 2) << describeRun(run);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(GetParam().told), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home() / "Documents")) << "the app started";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, RefusedStartTest,
    ::testing::Values(
        Refusal{"UnknownFlag", {"--fly"}, "unknown flag \"--fly\""},
        Refusal{"FolderAsScript", {"--script", "WORK/scripts"}, "no readable file"},
        Refusal{"MissingScript", {"--script", "WORK/none.script"}, "none.script"},
        Refusal{"HugeAnswerIndex", {"--script", "WORK/scripts/huge-answer.script"}, "line 1"},
        Refusal{"AltitudeFarAbove", {"--alt", "1e20"}, "--alt must lie within -1000 and 100000"},
        Refusal{"AltitudeFarBelow", {"--alt", "-1e6"}, "--alt must lie within -1000 and 100000"},
        Refusal{"AltitudeJustBelow", {"--alt", "-1000.5"}, "--alt must lie within"},
        Refusal{"TiltBeyondUp", {"--tilt", "95"}, "--tilt must lie within -90 and 90"},
        Refusal{"RollBeyondAHalfTurn", {"--roll", "-200"}, "--roll must lie within -180 and 180"},
        Refusal{"HomeWithoutAFolder", {"--offscreen", "--home"}, "--home needs a folder"}),
    [](const auto& info) { return std::string{info.param.name}; });

struct UnwritableSnapshot {
    const char* name;
    // Makes the snapshot folder's trouble in the work folder; returns the folder.
    std::function<fs::path(const fs::path&)> make;
    // The system's error, which the app tells in the words of its locale.
    int reason;
    // Whether the failed step's own snapshot is written after all.
    bool failedStepWritten;
};

void PrintTo(const UnwritableSnapshot& snapshot, std::ostream* out) {
    *out << snapshot.name;
}

class UnwritableSnapshotTest : public AppStartTest,
                               public ::testing::WithParamInterface<UnwritableSnapshot> {};

// A snapshot that cannot be written ends the walk with the system's reason, and the end claims
// no snapshots that are not there.
TEST_P(UnwritableSnapshotTest, EndsTheWalkWithTheReason) {
    const auto folder = GetParam().make(work());
    const auto run = this->run({"--home", home().string(), "--snapshot", folder.string()},
                               {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_EQ(run.exitCode, 1) << describeRun(run);
    EXPECT_NE(run.err.find("could not write the snapshot " + (folder / "001-splash.png").string() +
                           " (" + systemReason(GetParam().reason) + ")"),
              std::string::npos)
        << run.err;
    // The failed step's snapshot takes the number that no picture got.
    EXPECT_EQ(fs::exists(folder / "001-failed.png"), GetParam().failedStepWritten);
    EXPECT_EQ(run.out.find("Snapshots in " + folder.string()) != std::string::npos,
              GetParam().failedStepWritten)
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnwritableSnapshotTest,
    ::testing::Values(UnwritableSnapshot{"AFileForAFolder",
                                         [](const fs::path& work) {
                                             std::ofstream{work / "not-a-folder"} << "no folder\n";
                                             return work / "not-a-folder";
                                         },
                                         ENOTDIR, false},
                      // The system refuses a file where a folder stands, root or not.
                      UnwritableSnapshot{"AFolderForThePicture",
                                         [](const fs::path& work) {
                                             fs::create_directories(work / "snapshots" /
                                                                    "001-splash.png");
                                             return work / "snapshots";
                                         },
                                         EISDIR, true}),
    [](const auto& info) { return std::string{info.param.name}; });

// A server that takes every request and never answers: the check ends only when both of its
// listings have run out of time with their retries, and the walk still reaches the prompt. The
// attempts are shortened by the setting that the walk's own wait is reckoned from.
TEST_F(AppStartTest, TheWalkWaitsOutAServerThatNeverAnswers) {
    constexpr auto attempt = 1s;
    testsupport::FaultServer server{{testsupport::FaultReply::stall()}};
    const auto run = this->run(
        {"--home", home().string()},
        {{"TRANSMITTER_FINDER_AWS_ACCESS_KEY_ID", std::string{testsupport::testAccessKeyId}},
         {"TRANSMITTER_FINDER_AWS_SECRET_ACCESS_KEY",
          std::string{testsupport::testSecretAccessKey}},
         {"TRANSMITTER_FINDER_S3_ENDPOINT", server.endpoint()},
         {"TRANSMITTER_FINDER_S3_TIMEOUT", std::to_string(attempt.count())}},
        120s);
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    // Two listings, each sent once more after its time-out.
    EXPECT_EQ(server.requestCount(), 4u);
    const auto screens = apptest::screensOf(home() / "Caches" / "snapshots");
    ASSERT_FALSE(screens.empty());
    EXPECT_NE(
        std::find(screens.begin(), screens.end(), "prompt: screen SplashScreenViewController"),
        screens.end());
    EXPECT_EQ(screens.back(), "help: screen HelpView");
}

// Each start answers the question as the walk does and runs past the list check, the time in
// which the question would come.
TEST_F(AppStartTest, TheAnswerToThePositionQuestionStaysForTheNextStart) {
    const auto script = work() / "answer.script";
    std::ofstream{script} << "wait screen SplashScreenViewController\n"
                             "answer 1 3\n"
                             "wait notification loadingDataFinished 60\n"
                             "wait 1\n"
                             "quit\n";
    const auto start = [&](std::vector<std::string> flags) {
        flags.insert(flags.begin(), {"--home", home().string(), "--offscreen", "--language", "en",
                                     "--script", script.string()});
        return run(flags, {});
    };
    const auto first = start({});
    ASSERT_EQ(first.exitCode, 0) << describeRun(first);
    ASSERT_NE(first.err.find(positionQuestion), std::string::npos) << first.err;

    const auto second = start({});
    ASSERT_EQ(second.exitCode, 0) << describeRun(second);
    EXPECT_EQ(second.err.find(positionQuestion), std::string::npos) << second.err;

    // The flag sets the answer, and it stays in its turn: the next start asks again.
    const auto unanswered = start({"--permission", "undetermined"});
    ASSERT_EQ(unanswered.exitCode, 0) << describeRun(unanswered);
    EXPECT_NE(unanswered.err.find(positionQuestion), std::string::npos) << unanswered.err;
}

// An X display number that no server on this machine listens on, neither at its socket in
// /tmp/.X11-unix nor at its abstract name: a virtual frame buffer often takes :99.
std::string displayWithNoServer() {
    const auto sockets = apptest::readFile("/proc/net/unix");
    for (int number = 100;; ++number) {
        const auto socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!fs::exists(socket) && sockets.find("@" + socket + "\n") == std::string::npos) {
            return ':' + std::to_string(number);
        }
    }
}

struct MissingDisplay {
    const char* name;
    std::map<std::string, std::string> (*environment)();
};

void PrintTo(const MissingDisplay& display, std::ostream* out) {
    *out << display.name;
}

class MissingDisplayTest : public AppStartTest,
                           public ::testing::WithParamInterface<MissingDisplay> {};

TEST_P(MissingDisplayTest, IsToldInOneLineWithoutAnAbort) {
    const auto run = this->run({"--home", home().string()}, GetParam().environment(), 60s);
    ASSERT_TRUE(run.exitCode) << describeRun(run);
    EXPECT_NE(*run.exitCode, 0) << describeRun(run);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("The display could not be opened"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--offscreen runs without one"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home() / "Documents")) << "the app started";
}

using Environment = std::map<std::string, std::string>;

INSTANTIATE_TEST_SUITE_P(
    Displays, MissingDisplayTest,
    ::testing::Values(MissingDisplay{"NoXServer",
                                     [] {
                                         return Environment{{"DISPLAY", displayWithNoServer()}};
                                     }},
                      // AppProcess puts the runtime folder in the test's work folder, where no
                      // compositor listens.
                      MissingDisplay{"NoWaylandCompositor",
                                     [] {
                                         return Environment{{"WAYLAND_DISPLAY", "wayland-97"}};
                                     }}),
    [](const auto& info) { return std::string{info.param.name}; });

} // namespace
