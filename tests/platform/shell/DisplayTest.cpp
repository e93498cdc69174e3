#include "platform/shell/Shell.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

struct Environment {
    const char* platform;
    const char* display;
    const char* wayland;
    bool shown;
};

void PrintTo(const Environment& e, std::ostream* out) {
    *out << "QT_QPA_PLATFORM=" << (e.platform ? e.platform : "(unset)")
         << " DISPLAY=" << (e.display ? e.display : "(unset)")
         << " WAYLAND_DISPLAY=" << (e.wayland ? e.wayland : "(unset)");
}

// Sets the three variables for the test and puts the old values back.
class DisplayTest : public testing::TestWithParam<Environment> {
protected:
    static constexpr const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

    void SetUp() override {
        const char* values[] = {GetParam().platform, GetParam().display, GetParam().wayland};
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(names[i]);
            m_saved[i] = old ? std::optional<std::string>{old} : std::nullopt;
            if (values[i]) {
                setenv(names[i], values[i], 1);
            } else {
                unsetenv(names[i]);
            }
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) {
            if (m_saved[i]) {
                setenv(names[i], m_saved[i]->c_str(), 1);
            } else {
                unsetenv(names[i]);
            }
        }
    }

    std::optional<std::string> m_saved[3];
};

TEST_P(DisplayTest, ADisplayNeedsAServerAndAPlatformWithAScreen) {
    EXPECT_EQ(shell::hasDisplay(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Environments, DisplayTest,
                         testing::Values(Environment{nullptr, nullptr, nullptr, false},
                                         Environment{nullptr, "", "", false},
                                         Environment{nullptr, ":0", nullptr, true},
                                         Environment{nullptr, nullptr, "wayland-0", true},
                                         Environment{"offscreen", nullptr, nullptr, false},
                                         Environment{"offscreen", ":0", "wayland-0", false},
                                         Environment{"minimal", ":0", nullptr, false},
                                         Environment{"vnc:size=800x600", ":0", nullptr, false},
                                         Environment{"offscreen;xcb", ":0", nullptr, false},
                                         Environment{"xcb", nullptr, nullptr, false},
                                         Environment{"xcb", ":0", nullptr, true},
                                         Environment{"wayland", nullptr, "wayland-0", true},
                                         Environment{"eglfs", nullptr, nullptr, true}));

} // namespace
