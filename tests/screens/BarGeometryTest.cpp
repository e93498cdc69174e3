// The bar's geometry over bar pictures of chosen sizes, in a bundle of this test's own: the
// camera picture 60 points wide, the help picture 40 and the map picture 50.
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/screens/ScreensTestSupport.h"
#include "tests/support/PngHeader.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace screenstest {
namespace {

// Set before anything asks for the main bundle.
struct TestBundle {
    TestBundle() {
        for (const char* state : {"up", "down"}) {
            const std::string suffix = std::string{"_"} + state + ".png";
            testsupport::writePngHeader(folder.path() / ("icon_ar" + suffix), 60, 60);
            testsupport::writePngHeader(folder.path() / ("icon_help" + suffix), 40, 40);
            testsupport::writePngHeader(folder.path() / ("icon_map" + suffix), 50, 50);
        }
        setenv("TRANSMITTER_FINDER_BUNDLE", folder.path().c_str(), 1);
    }
    testsupport::ScopedDirectory folder;
} g_bundle;

using BarGeometryTest = ScreensTest;

TEST_F(BarGeometryTest, TheBarLiesAlongTheRightEdgeWithItsButtonsAQuarterOfTheHeightApart) {
    struct Case {
        const char* profile;
        bool camera;
        double width;
        double height;
        int unit;
    };
    const Case cases[] = {
        {"tablet", true, 1024, 768, 192},
        {"phone", true, 667, 375, 93},
        {"phone-568", true, 568, 320, 80},
        {"phone", false, 667, 375, 93},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string{each.profile} + (each.camera ? " with" : " without") +
                     " the camera view");
        m_device->setProfile(*ui::DeviceProfile::named(each.profile));
        m_device->setHasCompass(each.camera);
        auto probe = std::make_shared<ProbeScreen>();
        probe->setViewType(ViewTypeMap);
        show(ui::NavigationController::create(probe));

        const auto bar = barOf(*probe);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->frame(), ui::makeRect(each.width - 70, 0, 70, each.height));
        EXPECT_EQ(bar->backgroundColor(), ui::Color::black());
        const auto buttons = buttonsOf(*bar);
        std::vector<ui::Rect> frames;
        for (const auto& button : buttons) {
            frames.push_back(button->frame());
        }
        std::vector<ui::Rect> expected{ui::makeRect(15, each.unit, 40, 40)};
        if (each.camera) {
            expected.push_back(ui::makeRect(5, 2 * each.unit, 60, 60));
        }
        expected.push_back(ui::makeRect(10, 3 * each.unit, 50, 50));
        EXPECT_EQ(frames, expected);
        EXPECT_EQ(probe->view()->frame(), ui::makeRect(0, 0, each.width, each.height))
            << "the screen's own view keeps its full size beneath the bar";
    }
}

} // namespace
} // namespace screenstest
