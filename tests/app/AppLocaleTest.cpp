// The app's own binary in a locale that writes a decimal comma: what it writes for machines and
// logs keeps the point, and what its descriptions tell is what is on screen.

#include "AppTest.h"
#include "tests/support/NumericLocale.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using apptest::describeRun;
using apptest::descriptionNamed;
using namespace std::chrono_literals;

class AppLocaleTest : public apptest::AppTest {
protected:
    // In the test's own home, with its snapshots in the test's folder.
    apptest::AppRun run(std::vector<std::string> arguments,
                        std::map<std::string, std::string> environment) const {
        arguments.insert(arguments.end(),
                         {"--home", home().string(), "--snapshot", snapshots().string()});
        return AppTest::run(std::move(arguments), std::move(environment));
    }

    fs::path writeScript(const std::string& text) const {
        const auto file = work() / "steps.script";
        std::ofstream{file} << text;
        return file;
    }
};

const std::map<std::string, std::string> decimalComma{{"LC_ALL", testsupport::kDecimalCommaLocale},
                                                      {"QT_QPA_PLATFORM", "offscreen"}};

struct Walk {
    const char* name;
    std::vector<std::string> arguments;
    const char* helpPage;
};

void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name;
}

class AppLocaleWalkTest : public AppLocaleTest, public ::testing::WithParamInterface<Walk> {};

// The help page follows the language; every number the descriptions hold keeps its point.
TEST_P(AppLocaleWalkTest, DescriptionsKeepThePointAndNameTheHelpPage) {
    const auto run = this->run(GetParam().arguments, decimalComma);
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    const auto files = apptest::descriptions(snapshots());
    ASSERT_FALSE(files.empty()) << describeRun(run);
    const std::regex comma{"[0-9],[0-9]"};
    for (const auto& file : files) {
        const auto text = apptest::readFile(file);
        EXPECT_FALSE(std::regex_search(text, comma)) << file << "\n" << text;
    }
    const auto camera = apptest::readFile(descriptionNamed(snapshots(), "camera-transmitter"));
    EXPECT_TRUE(std::regex_search(camera, std::regex{"view MarkerView frame [0-9]+\\.[0-9] "}))
        << camera;
    EXPECT_TRUE(std::regex_search(camera, std::regex{"text \"[0-9]+\\.[0-9]{2} km\""})) << camera;
    const auto map = apptest::readFile(descriptionNamed(snapshots(), "map"));
    EXPECT_NE(map.find(" coordinate 59.98860 10.66810 title "), std::string::npos) << map;
    const auto help = apptest::readFile(descriptionNamed(snapshots(), "help"));
    EXPECT_NE(help.find(std::string{"page frame 0.0 0.0 667.0 375.0 name "} + GetParam().helpPage +
                        " title "),
              std::string::npos)
        << help;
}

INSTANTIATE_TEST_SUITE_P(Languages, AppLocaleWalkTest,
                         ::testing::Values(Walk{"TheLocalesLanguage", {}, "help_no"},
                                           Walk{
                                               "EnglishAskedFor", {"--language", "en"}, "help_en"}),
                         [](const auto& info) { return std::string{info.param.name}; });

TEST_F(AppLocaleTest, AFailedWaitTellsItsTimeWithAPoint) {
    const auto script = writeScript("wait screen SplashScreenViewController\n"
                                    "wait screen NoSuchScreen 0.5\n"
                                    "quit\n");
    const auto run = this->run({"--script", script.string()}, decimalComma);
    ASSERT_EQ(run.exitCode, 1) << describeRun(run);
    EXPECT_NE(run.err.find("(wait screen NoSuchScreen 0.5): no screen NoSuchScreen within 0.5 s\n"),
              std::string::npos)
        << run.err;
}

// Before the device's first tilt sample the camera screen lays its markers out far below the
// picture; a wait for a marker waits until one is inside the window.
TEST_F(AppLocaleTest, WaitingForAMarkerWaitsUntilItIsInsideTheWindow) {
    const auto script = writeScript("wait screen SplashScreenViewController\n"
                                    "answer 1 3\n"
                                    "wait notification loadingDataFinished 60\n"
                                    "tap 333.5 187.5\n"
                                    "wait screen ARViewController\n"
                                    "answer 0 3\n"
                                    "heading 330.6\n" // towards Tryvasshøgda
                                    "tilt 0\n"
                                    "wait view MarkerView 30\n"
                                    "snapshot marker\n"
                                    "quit\n");
    const auto run = this->run({"--script", script.string()}, {{"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_EQ(run.exitCode, 0) << describeRun(run);
    const auto marker = apptest::readFile(descriptionNamed(snapshots(), "marker"));
    std::smatch found;
    ASSERT_TRUE(std::regex_search(
        marker, found,
        std::regex{"view MarkerView frame [-0-9.]+ ([-0-9.]+) [0-9.]+ [0-9.]+( outside the "
                   "window)?\n"}))
        << marker;
    EXPECT_FALSE(found[2].matched) << marker;
    EXPECT_LT(std::stod(found[1]), 375.0) << marker;
}

} // namespace
