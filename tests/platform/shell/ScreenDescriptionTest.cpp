#include "platform/shell/ScreenDescription.h"

#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/Region.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <gtest/gtest.h>

// A view of the app's own kind, as a camera marker is: named by its class.
class TestMarker final : public ui::View {
public:
    static std::shared_ptr<TestMarker> create(const ui::Rect& frame) {
        return std::shared_ptr<TestMarker>{new TestMarker{frame}};
    }

private:
    explicit TestMarker(const ui::Rect& frame) : View{frame} {}
};

namespace {

using ui::makeRect;

class Mast final : public mapkit::Annotation {
public:
    location::Coordinate2D coordinate() const override { return {59.9139, 10.7522}; }
    std::optional<std::string> title() const override { return "Mast"; }
    std::optional<std::string> subtitle() const override { return "Range: 80 km"; }
};

class ScreenDescriptionTest : public testing::Test {
protected:
    void SetUp() override {
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        m_screen = m_root->view();
    }
    void TearDown() override {
        ui::setAlertPresenter({});
        ui::clearShownAlerts();
    }

    testsupport::FakeClock m_clock;
    std::shared_ptr<ui::Window> m_window{ui::Window::create(makeRect(0, 0, 300, 200))};
    std::shared_ptr<ui::ViewController> m_root{ui::ViewController::create()};
    std::shared_ptr<ui::View> m_screen;
};

// Frames are the window's, nested views are indented under the app's own, and what is hidden
// or transparent is left out.
TEST_F(ScreenDescriptionTest, ViewsAreToldWithTheirFramesInTheWindow) {
    auto holder = ui::View::create(makeRect(20, 10, 200, 100));
    m_screen->addSubview(holder);
    auto marker = TestMarker::create(makeRect(30, 40, 100, 50));
    holder->addSubview(marker);
    auto name = ui::Label::create(makeRect(5, 6, 80, 20));
    name->setText("Mast \"A\"\nnorth");
    marker->addSubview(name);
    auto hidden = ui::Label::create(makeRect(0, 0, 10, 10));
    hidden->setText("hidden");
    hidden->setHidden(true);
    m_screen->addSubview(hidden);
    auto clear = ui::Label::create(makeRect(0, 0, 10, 10));
    clear->setText("clear");
    clear->setAlpha(0);
    m_screen->addSubview(clear);

    EXPECT_EQ(shell::describeScreen(*m_window),
              "screen none\n" // a screen of no storyboard class
              "alert none\n"
              "view TestMarker frame 50.0 50.0 100.0 50.0\n"
              "  label frame 55.0 56.0 80.0 20.0 text \"Mast \\\"A\\\"\\nnorth\"\n");
    EXPECT_TRUE(shell::showsViewOfClass(*m_window, "TestMarker"));
    holder->setHidden(true);
    EXPECT_FALSE(shell::showsViewOfClass(*m_window, "TestMarker"));
}

TEST_F(ScreenDescriptionTest, TheNewestAlertIsToldWithItsButtons) {
    ui::setAlertPresenter([this](const auto& alert) { m_window->presentAlert(alert); });
    ui::AlertView::create("first", "", {}, "OK")->show();
    ui::AlertView::create("CSV ERROR", "bad line", {}, "OK", {"Again"})->show();
    const auto text = shell::describeScreen(*m_window);
    EXPECT_NE(text.find("alert \"CSV ERROR\" \"bad line\" buttons \"OK\" \"Again\"\n"),
              std::string::npos)
        << text;
}

// A page view by its title, so that a description tells which page is up.
TEST_F(ScreenDescriptionTest, APageIsToldByItsTitle) {
    auto help = ui::WebView::create(makeRect(0, 0, 300, 200));
    help->loadHTMLString("<html><head><title>Hjelp \"A\"</title></head><body>x</body></html>",
                         "/bundle");
    m_screen->addSubview(help);
    auto untitled = ui::WebView::create(makeRect(10, 20, 30, 40));
    untitled->loadHTMLString("<p>no title</p>", "/bundle");
    m_screen->addSubview(untitled);
    const auto text = shell::describeScreen(*m_window);
    EXPECT_NE(text.find("page frame 0.0 0.0 300.0 200.0 title \"Hjelp \\\"A\\\"\"\n"
                        "page frame 10.0 20.0 30.0 40.0 title \"\"\n"),
              std::string::npos)
        << text;
}

// A map's pins: where each stands in the window and what it is, and the open callout.
TEST_F(ScreenDescriptionTest, AMapToldWithItsPinsAndCallout) {
    auto map = mapkit::MapView::create(makeRect(0, 0, 300, 200));
    m_screen->addSubview(map);
    map->setRegionAnimated(
        mapkit::coordinateRegionMakeWithDistance({59.9139, 10.7522}, 30000, 30000), false);
    auto mast = std::make_shared<Mast>();
    map->addAnnotation(mast);
    ASSERT_TRUE(map->viewForAnnotation(*mast));
    map->viewForAnnotation(*mast)->setCanShowCallout(true);
    map->selectAnnotationAnimated(mast, false);

    const auto text = shell::describeScreen(*m_window);
    EXPECT_NE(text.find("map mapkit::MapView frame 0.0 0.0 300.0 200.0 pins 1\n"
                        "  pin at 150.0 100.0 coordinate 59.91390 10.75220 title \"Mast\" "
                        "subtitle \"Range: 80 km\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  callout \"Mast\" \"Range: 80 km\"\n"), std::string::npos) << text;
}

} // namespace
