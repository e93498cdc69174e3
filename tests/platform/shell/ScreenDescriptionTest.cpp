#include "platform/shell/ScreenDescription.h"

#include "OffscreenGui.h"
#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapView.h"
#include "platform/mapkit/Region.h"
#include "platform/shell/Painter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/NumericLocale.h"
#include "tests/support/ScopedDevice.h"
#include "tests/support/ScopedHome.h"

#include <clocale>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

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
    // A callout is measured with the fonts it is drawn in.
    static void SetUpTestSuite() { shelltest::OffscreenGui::start(); }
    static void TearDownTestSuite() { shelltest::OffscreenGui::stop(); }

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
    EXPECT_NE(text.find("page frame 0.0 0.0 300.0 200.0 name none title \"Hjelp \\\"A\\\"\"\n"
                        "page frame 10.0 20.0 30.0 40.0 name none title \"\"\n"),
              std::string::npos)
        << text;
}

// A map's pins: where each stands in the window and what it is, and the open callout where
// the painter draws it.
TEST_F(ScreenDescriptionTest, AMapToldWithItsPinsAndCallout) {
    auto map = mapkit::MapView::create(makeRect(20, 10, 260, 180));
    m_screen->addSubview(map);
    map->setRegionAnimated(
        mapkit::coordinateRegionMakeWithDistance({59.9139, 10.7522}, 30000, 30000), false);
    auto mast = std::make_shared<Mast>();
    map->addAnnotation(mast);
    ASSERT_TRUE(map->viewForAnnotation(*mast));
    map->viewForAnnotation(*mast)->setCanShowCallout(true);
    map->selectAnnotationAnimated(mast, false);

    const auto text = shell::describeScreen(*m_window);
    EXPECT_NE(text.find("map mapkit::MapView frame 20.0 10.0 260.0 180.0 pins 1\n"
                        "  pin at 150.0 100.0 coordinate 59.91390 10.75220 title \"Mast\" "
                        "subtitle \"Range: 80 km\"\n"),
              std::string::npos)
        << text;
    std::smatch found;
    const std::regex callout{"\n  callout frame ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+) "
                             "\"Mast\" \"Range: 80 km\"\n"};
    ASSERT_TRUE(std::regex_search(text, found, callout)) << text;
    const double left = std::stod(found[1]);
    const double top = std::stod(found[2]);
    const double right = left + std::stod(found[3]);
    const double bottom = top + std::stod(found[4]);
    const double middleX = (left + right) / 2;
    const double middleY = (top + bottom) / 2;

    // The callout's white box inside each edge (clear of its text and round corners), the
    // map's ground just beyond it.
    const QImage image = shell::Painter{}.render(*m_window);
    auto lightness = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(x), static_cast<int>(y)).lightness();
    };
    struct Edge {
        const char* name;
        double insideX, insideY, outsideX, outsideY;
    };
    for (const auto& edge : {Edge{"left", left + 3, middleY, left - 3, middleY},
                             Edge{"right", right - 3, middleY, right + 3, middleY},
                             Edge{"top", middleX, top + 2, middleX, top - 3}}) {
        EXPECT_GT(lightness(edge.insideX, edge.insideY), 250) << edge.name << "\n" << text;
        EXPECT_LT(lightness(edge.outsideX, edge.outsideY), 248) << edge.name << "\n" << text;
    }
}

// What is written is read by machines: numbers keep their point whatever the locale.
TEST_F(ScreenDescriptionTest, NumbersKeepTheirPointWhateverTheNumericLocale) {
    const testsupport::NumericLocale restore;
    ASSERT_NE(std::setlocale(LC_NUMERIC, testsupport::kDecimalCommaLocale), nullptr)
        << "the locale nb_NO.UTF-8 is missing: run scripts/install-deps";
    auto name = ui::Label::create(makeRect(20.5, 10.3, 80, 20));
    name->setText("Mast");
    m_screen->addSubview(name);
    auto map = mapkit::MapView::create(makeRect(0, 40, 300, 160));
    m_screen->addSubview(map);
    map->setRegionAnimated(
        mapkit::coordinateRegionMakeWithDistance({59.9139, 10.7522}, 30000, 30000), false);
    map->addAnnotation(std::make_shared<Mast>());

    const auto text = shell::describeScreen(*m_window);
    EXPECT_NE(text.find("label frame 20.5 10.3 80.0 20.0 text \"Mast\"\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  pin at 150.0 120.0 coordinate 59.91390 10.75220 title"),
              std::string::npos)
        << text;
}

// A page is named by the HTML file of its base folder whose text it shows.
TEST_F(ScreenDescriptionTest, APageIsNamedByTheFileItShows) {
    testsupport::ScopedDirectory folder;
    std::ofstream{folder.path() / "help_en.html"} << "<p>Help</p>";
    std::ofstream{folder.path() / "help_no.html"} << "<p>Hjelp</p>";
    std::ofstream{folder.path() / "notes.txt"} << "<p>Notes</p>";
    auto page = ui::WebView::create(makeRect(10, 20, 200, 100));
    m_screen->addSubview(page);
    struct Case {
        const char* html;
        const char* name;
    };
    for (const auto& c :
         {Case{"<p>Help</p>", "help_en"}, Case{"<p>Hjelp</p>", "help_no"},
          Case{"<p>Hjelp</p>\n", "none"}, Case{"<p>Notes</p>", "none"}, Case{"", "none"}}) {
        page->loadHTMLString(c.html, folder.path());
        const auto text = shell::describeScreen(*m_window);
        EXPECT_NE(
            text.find(std::string{"page frame 10.0 20.0 200.0 100.0 name "} + c.name + " title "),
            std::string::npos)
            << c.html << "\n"
            << text;
    }
}

// A view laid out wholly beyond an edge of the window is told so, and does not count as shown.
TEST_F(ScreenDescriptionTest, AViewOutsideTheWindowIsToldSoAndIsNotShown) {
    struct Case {
        ui::Rect frame;
        const char* told;
        bool shown;
    };
    const Case cases[] = {
        {makeRect(50, 1305, 100, 50),
         "view TestMarker frame 50.0 1305.0 100.0 50.0 outside the window\n"
         "  label frame 55.0 1311.0 80.0 20.0 outside the window text \"Mast\"\n",
         false},
        {makeRect(50, 180, 100, 50),
         "view TestMarker frame 50.0 180.0 100.0 50.0\n"
         "  label frame 55.0 186.0 80.0 20.0 text \"Mast\"\n",
         true},
        {makeRect(300, 10, 100, 50),
         "view TestMarker frame 300.0 10.0 100.0 50.0 outside the window\n", false},
        {makeRect(-100, 10, 100, 50),
         "view TestMarker frame -100.0 10.0 100.0 50.0 outside the window\n", false},
        {makeRect(-99, 10, 100, 50), "view TestMarker frame -99.0 10.0 100.0 50.0\n", true},
        {makeRect(10, -50, 100, 50),
         "view TestMarker frame 10.0 -50.0 100.0 50.0 outside the window\n", false},
    };
    for (const auto& c : cases) {
        auto marker = TestMarker::create(c.frame);
        auto name = ui::Label::create(makeRect(5, 6, 80, 20));
        name->setText("Mast");
        marker->addSubview(name);
        m_screen->addSubview(marker);
        const auto text = shell::describeScreen(*m_window);
        EXPECT_NE(text.find(c.told), std::string::npos) << c.told << "\n" << text;
        EXPECT_EQ(shell::showsViewOfClass(*m_window, "TestMarker"), c.shown) << c.told;
        marker->removeFromSuperview();
    }
}

} // namespace
