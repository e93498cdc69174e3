#include "platform/shell/Script.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using Kind = shell::ScriptStep::Kind;

TEST(ScriptTest, StepsReadWithTheirArgumentsAndTimeouts) {
    std::string error;
    const auto steps = shell::parseScript(R"(# a walk
wait notification loadingDataFinished 60
wait screen MapViewController
tap 333.5 187
answer 1
key Shift+Left
position 59.9 10.75 120
snapshot camera-view
wait 0.5
describe /tmp/screen.txt
quit
)",
                                          error);
    ASSERT_TRUE(steps) << error;
    ASSERT_EQ(steps->size(), 10u);
    EXPECT_EQ((*steps)[0].kind, Kind::waitNotification);
    EXPECT_EQ((*steps)[0].word, "loadingDataFinished");
    EXPECT_EQ((*steps)[0].timeout, 60.0);
    EXPECT_EQ((*steps)[1].kind, Kind::waitScreen);
    EXPECT_EQ((*steps)[1].timeout, 10.0);
    EXPECT_EQ((*steps)[2].numbers, (std::vector<double>{333.5, 187}));
    EXPECT_EQ((*steps)[3].kind, Kind::answer);
    EXPECT_EQ((*steps)[3].timeout, 3.0);
    EXPECT_EQ((*steps)[4].word, "Shift+Left");
    EXPECT_EQ((*steps)[5].numbers.size(), 3u);
    EXPECT_EQ((*steps)[6].word, "camera-view");
    EXPECT_EQ((*steps)[7].kind, Kind::wait);
    EXPECT_EQ((*steps)[8].kind, Kind::describe);
    EXPECT_EQ((*steps)[8].word, "/tmp/screen.txt");
    EXPECT_EQ((*steps)[9].kind, Kind::quit);
    EXPECT_EQ((*steps)[9].line, 11);
}

TEST(ScriptTest, MalformedStepsAreRefusedWithTheirLine) {
    const std::string cases[] = {
        "tap 10",
        "tap ten 20",
        "wait",
        "wait -1",
        "wait notification",
        "position 95 10",
        "orientation sideways",
        "services maybe",
        "snapshot ../../outside",
        "jump 3",
        "quit now",
        "describe",
        "wait view",
        // Numbers outside their ranges, refused before they are converted or used.
        "answer 1e300",
        "answer -1",
        "answer 1.5",
        "answer 100",
        "answer 0 1e300",
        "wait 1e300",
        "wait alert 1e300",
        "wait screen MapViewController 1e300",
        "tilt 90.5",
        "roll -181",
        "position 59 10 1e9",
        "tap 1e300 10",
        // The system would write the file named up to the NUL.
        "describe /tmp/screen\0.txt"s,
    };
    for (const auto& line : cases) {
        std::string error;
        EXPECT_FALSE(shell::parseScript("wait 1\n" + line + "\n", error)) << shell::printable(line);
        EXPECT_NE(error.find("line 2"), std::string::npos)
            << shell::printable(line) << ": " << error;
    }
}

// The step as written goes into an error line whole, whatever bytes it holds.
TEST(ScriptTest, AStepsControlBytesAreShownEscaped) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"ju\0mp"s, "ju\\x00mp"},
        {"tap 1 2\r", "tap 1 2\\x0D"},
        {"key \x1b[2J", "key \\x1B[2J"},
        {"key \x7f", "key \\x7F"},
        {"wait\t1", "wait\t1"},
        {"wait screen Tryvassh\xC3\xB8gda", "wait screen Tryvassh\xC3\xB8gda"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell::printable(c.text), c.shown) << c.shown;
    }
    std::string error;
    EXPECT_FALSE(shell::parseScript("ju\0mp 3\n"s, error));
    EXPECT_EQ(error, "script line 1: unknown step \"ju\\x00mp\"");
}

} // namespace
