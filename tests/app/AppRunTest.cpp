// The app's own binary, run as a newcomer runs it: headless, on every road of its first run.

#include "AppTest.h"
#include "platform/ui/SimulatedDevice.h"

#include <GeographicLib/Geodesic.hpp>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using apptest::AppProcess;
using apptest::describeRun;
using apptest::descriptionNamed;
using apptest::screensOf;
using namespace std::chrono_literals;

// Whether the run left a sanitizer's report on the console.
bool hasSanitizerReport(const std::string& err) {
    return err.find("runtime error") != std::string::npos ||
           err.find("Sanitizer") != std::string::npos;
}

class AppRunTest : public apptest::AppTest {};

// The main road's screens, in the order a walk with the camera view snapshots them.
const std::vector<std::string> cameraRoad{
    "splash: screen SplashScreenViewController",
    "prompt: screen SplashScreenViewController",
    "camera-transmitter: screen ARViewController",
    "camera-satellite: screen ARViewController",
    "map: screen MapViewController",
    "help: screen HelpView",
};

struct Headless {
    const char* name;
    std::map<std::string, std::string> environment;
};

void PrintTo(const Headless& headless, std::ostream* out) {
    *out << headless.name;
}

class HeadlessRunTest : public AppRunTest, public ::testing::WithParamInterface<Headless> {};

// The walk's first snapshot, in the home, shows that the app walks instead of opening a window;
// the walk to its end is TwentyWalksAtOnceAllEndWell's.
TEST_P(HeadlessRunTest, TakesTheWalk) {
    AppProcess app{{"--home", home().string()}, GetParam().environment, work()};
    const auto splash = home() / "Caches" / "snapshots" / "001-splash.txt";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!apptest::readFile(splash).starts_with("screen SplashScreenViewController\n") &&
           !app.ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(apptest::readFile(splash).starts_with("screen SplashScreenViewController\n"))
        << app.log();
    EXPECT_TRUE(fs::exists(fs::path{splash}.replace_extension(".png")));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, HeadlessRunTest,
    ::testing::Values(
        Headless{"NothingSet", {}},
        Headless{"OffscreenBesideADisplay", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":97"}}},
        Headless{"MinimalPlatform", {{"QT_QPA_PLATFORM", "minimal"}, {"WAYLAND_DISPLAY", "w-97"}}}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST_F(AppRunTest, SnapshotFolderAloneTakesTheWalkThere) {
    const auto run = this->run({"--home", home().string(), "--snapshot", snapshots().string()},
                               {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    EXPECT_NE(run.out.find("Snapshots in " + snapshots().string()), std::string::npos);
    EXPECT_EQ(screensOf(snapshots()), cameraRoad);

    // The walk faces the transmitter on Tryvasshøgda, then the satellite.
    const auto transmitter = apptest::readFile(descriptionNamed(snapshots(), "camera-transmitter"));
    EXPECT_NE(transmitter.find("view MarkerView"), std::string::npos) << transmitter;
    EXPECT_NE(transmitter.find("text \"Oslo Tryvassh\xC3\xB8gda\""), std::string::npos)
        << transmitter;
    EXPECT_TRUE(std::regex_search(transmitter, std::regex{"text \"[0-9.]+ km\""})) << transmitter;
    const auto satellite = apptest::readFile(descriptionNamed(snapshots(), "camera-satellite"));
    EXPECT_NE(satellite.find("view SatelliteMarkerView"), std::string::npos) << satellite;

    // The map shows the transmitter's pin.
    const auto map = apptest::readFile(descriptionNamed(snapshots(), "map"));
    EXPECT_TRUE(std::regex_search(
        map, std::regex{"pin at [0-9.]+ [0-9.]+ coordinate 59\\.98860 10\\.66810 title "
                        "\"Oslo Tryvassh\xC3\xB8gda\""}))
        << map;
}

TEST_F(AppRunTest, WithoutTheCameraViewTheWalkGoesThroughTheNoticeToTheMap) {
    const auto run = this->run({"--home", home().string(), "--snapshot", snapshots().string(),
                                "--no-camera", "--language", "en"},
                               {});
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    EXPECT_EQ(screensOf(snapshots()),
              (std::vector<std::string>{"splash: screen SplashScreenViewController",
                                        "prompt: screen SplashScreenViewController",
                                        "map: screen MapViewController", "help: screen HelpView"}));
    EXPECT_NE(run.err.find("Alert: Notice: "), std::string::npos) << run.err;
}

TEST_F(AppRunTest, AListWithABadCoordinateIsToldAndTheWalkGoesOn) {
    // No key pair: the check fails and imports the list an earlier download left (in ASCII,
    // as the import reads it).
    fs::create_directories(home() / "Documents");
    std::ofstream{home() / "Documents" / "coordinates.csv"}
        << "name;latitude;longitude;height;range\n"
           "Oslo Tryvasshogda;59 59 19;10 40 5;118;80\n"
           "Broken;59 54;10 45 8;100;40\n";
    const auto run = this->run({"--home", home().string(), "--snapshot", snapshots().string()},
                               {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    EXPECT_NE(run.err.find("Alert: CSV ERROR: CSV error for city: Broken Cord with error: 59 54 "
                           "[OK]\n"),
              std::string::npos)
        << run.err;
    const auto alert = apptest::readFile(descriptionNamed(snapshots(), "alert"));
    EXPECT_NE(alert.find("alert \"CSV ERROR\""), std::string::npos) << alert;
    const auto screens = screensOf(snapshots());
    EXPECT_EQ(screens.back(), "help: screen HelpView");
}

// These two end as a store that cannot be opened ends the app: one line naming the path and
// the reason, then an abort.
TEST_F(AppRunTest, AMissingBundleIsNamedBeforeTheEnd) {
    const auto bundle = work() / "no-bundle";
    const auto run =
        this->run({"--home", home().string()}, {{"TRANSMITTER_FINDER_BUNDLE", bundle.string()}});
    ASSERT_EQ(run.signal, SIGABRT) << describeRun(run);
    // The line names what could not be used: the bundle, or the store made in the home.
    EXPECT_TRUE(run.err.find(bundle.string()) != std::string::npos ||
                run.err.find(home().string()) != std::string::npos)
        << run.err;
}

TEST_F(AppRunTest, AnUnusableHomeIsNamedBeforeTheEnd) {
    fs::create_directories(home());
    std::ofstream{home() / "Documents"} << "a file where the folder should be\n";
    const auto run = this->run({"--home", home().string()}, {});
    ASSERT_EQ(run.signal, SIGABRT) << describeRun(run);
    EXPECT_NE(run.err.find((home() / "Documents").string()), std::string::npos) << run.err;
}

class HelpFlagTest : public AppRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HelpFlagTest, PrintsTheUsageAndEnds) {
    const auto run = this->run({GetParam()}, {});
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    for (const char* part :
         {"--home DIR", "--snapshot DIR", "--script FILE", "--offscreen", "--device NAME", "--lat",
          "--no-camera", "--language", "Left / Right", "W A S D", "Documents/coordinates.csv",
          "defaults.ini", "settings.ini", "Caches/snapshots", "TRANSMITTER_FINDER_HOME",
          "TRANSMITTER_FINDER_AWS_ACCESS_KEY_ID", "TRANSMITTER_FINDER_S3_ENDPOINT",
          "TRANSMITTER_FINDER_S3_TIMEOUT"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Flags, HelpFlagTest, ::testing::Values("--help", "-h"));

// Run under the sanitizers too (CI's ASan+UBSan build): the app leaves through a failed step
// while its window is still open.
TEST_F(AppRunTest, AFailingScriptStepIsNamedAndTheAppLeavesCleanly) {
    const auto script = work() / "failing.script";
    std::ofstream{script} << "wait screen SplashScreenViewController\n"
                             "wait screen NoSuchScreen 0.5\n"
                             "quit\n";
    const auto run = this->run({"--home", home().string(), "--offscreen", "--script",
                                script.string(), "--snapshot", snapshots().string()},
                               {});
    ASSERT_EQ(run.exitCode, 1) << describeRun(run);
    EXPECT_NE(run.err.find("Script line 2 (wait screen NoSuchScreen 0.5): no screen NoSuchScreen "
                           "within 0.5 s"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(hasSanitizerReport(run.err)) << run.err;
    EXPECT_TRUE(fs::exists(descriptionNamed(snapshots(), "failed")));
}

// The walk must not hang on timing: twenty at once on a loaded machine all end well.
TEST_F(AppRunTest, TwentyWalksAtOnceAllEndWell) {
    constexpr int walks = 20;
    std::vector<std::unique_ptr<AppProcess>> processes;
    std::vector<fs::path> folders;
    for (int i = 0; i < walks; ++i) {
        const auto folder = work() / ("walk-" + std::to_string(i));
        fs::create_directories(folder);
        folders.push_back(folder);
        processes.push_back(std::make_unique<AppProcess>(
            std::vector<std::string>{"--home", (folder / "home").string()},
            std::map<std::string, std::string>{}, folder));
    }
    for (int i = 0; i < walks; ++i) {
        const auto run = processes[i]->wait(240s);
        EXPECT_EQ(run.exitCode, 0) << "walk " << i << ": " << describeRun(run);
        // Without a snapshot folder, the home's.
        const auto snapshots = folders[i] / "home" / "Caches" / "snapshots";
        EXPECT_NE(run.out.find("Snapshots in " + snapshots.string()), std::string::npos)
            << "walk " << i << ": " << run.out;
        EXPECT_EQ(screensOf(snapshots), cameraRoad) << "walk " << i;
        for (const auto& file : apptest::descriptions(snapshots)) {
            EXPECT_TRUE(fs::exists(fs::path{file}.replace_extension(".png"))) << file;
        }
    }
}

// Where the camera screen puts a transmitter's marker when the device faces it: in the middle
// of the picture. The heading to face is the true initial bearing on the ellipsoid.
TEST_F(AppRunTest, FacingATransmitterPutsItsMarkerInTheMiddle) {
    const auto oslo = ui::SimulatedDevice::shared().position();
    double distance = 0;
    double bearing = 0;
    double arrival = 0;
    GeographicLib::Geodesic::WGS84().Inverse(oslo.latitude, oslo.longitude, 59.9886, 10.6681,
                                             distance, bearing, arrival);
    bearing = bearing < 0 ? bearing + 360 : bearing;
    const auto script = work() / "facing.script";
    std::ofstream{script} << "wait screen SplashScreenViewController\n"
                             "answer 1 3\n"
                             "wait notification loadingDataFinished 60\n"
                             "tap 333.5 187.5\n"
                             "wait screen ARViewController\n"
                             "answer 0 3\n"
                             "wait 1\n"
                             "heading "
                          << bearing
                          << "\n"
                             "tilt 0\n"
                             "wait view MarkerView 30\n"
                             "describe "
                          << (work() / "facing.txt").string() << "\nquit\n";
    const auto run = this->run({"--home", home().string(), "--script", script.string(),
                                "--snapshot", snapshots().string()},
                               {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    const auto screen = apptest::readFile(work() / "facing.txt");
    // The marker line and, under it, its name.
    const std::regex marker{"view MarkerView frame ([-0-9.]+) ([-0-9.]+) ([0-9.]+) ([0-9.]+)\n"
                            "(  .*\n)*?  label frame [^\n]* text \"Oslo Tryvassh\xC3\xB8gda\""};
    std::smatch found;
    ASSERT_TRUE(std::regex_search(screen, found, marker)) << screen;
    const double middle = std::stod(found[1]) + std::stod(found[3]) / 2;
    // The picture spans the window; 30 points a degree, so within a third of a degree.
    EXPECT_NEAR(middle, 667.0 / 2, 10.0) << "bearing " << bearing << "\n" << screen;
}

} // namespace
