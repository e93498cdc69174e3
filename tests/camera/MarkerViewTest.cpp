#include "camera/MarkerView.h"

#include "camera/ARGeoCoordinate.h"
#include "camera/SatelliteMarkerView.h"
#include "platform/location/Location.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/NumericLocale.h"

#include <array>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using location::Location;

struct Recorder final : MarkerViewDelegate {
    void didTouchMarkerView(ui::View&) override { ++touches; }
    int touches{0};
};

std::shared_ptr<ARGeoCoordinate> pointAt(double metres, std::string title = "Tryvann") {
    auto point =
        ARGeoCoordinate::coordinateWithLocationLocationTitle(Location{59.98, 10.67}, title);
    point->setDistanceFromOrigin(metres);
    return point;
}

std::shared_ptr<ui::Label> labelAt(const ui::View& marker, std::size_t index) {
    return std::dynamic_pointer_cast<ui::Label>(marker.subviews().at(index));
}

TEST(MarkerViewTest, DistanceIsKilometresWithTwoDecimals) {
    struct Case {
        double metres;
        const char* text;
    };
    const Case cases[] = {
        {15000, "15.00 km"}, {999, "1.00 km"},        {0, "0.00 km"},
        {994, "0.99 km"},    {123456.7, "123.46 km"}, {20037508, "20037.51 km"},
    };
    for (const auto& c : cases) {
        auto point = pointAt(c.metres);
        auto marker = MarkerView::initWithCoordinateDelegate(point, {});
        EXPECT_EQ(marker->lblDistance()->text(), c.text) << c.metres;
        EXPECT_EQ(MarkerView::distanceText(c.metres), c.text);
    }
}

TEST(MarkerViewTest, DistanceKeepsItsPointWhateverTheNumericLocale) {
    const testsupport::NumericLocale restore;
    ASSERT_NE(std::setlocale(LC_NUMERIC, testsupport::kDecimalCommaLocale), nullptr)
        << "the locale nb_NO.UTF-8 is missing: run scripts/install-deps";
    // The locale is in force: the C library's own formatting now writes a comma.
    std::array<char, 16> printed{};
    std::snprintf(printed.data(), printed.size(), "%.2f", 1.2345);
    ASSERT_STREQ(printed.data(), "1,23");

    EXPECT_EQ(MarkerView::distanceText(1234.5), "1.23 km");
    EXPECT_EQ(MarkerView::initWithCoordinateDelegate(pointAt(15000), {})->lblDistance()->text(),
              "15.00 km");
}

TEST(MarkerViewTest, IconNameAndDistanceAreLaidOutUnderTheIconsMiddle) {
    auto delegate = std::make_shared<Recorder>();
    auto point = pointAt(15000);
    auto marker = MarkerView::initWithCoordinateDelegate(point, delegate);

    EXPECT_EQ(marker->frame(), ui::makeRect(0, 0, 200, 100));
    EXPECT_EQ(marker->backgroundColor(), ui::Color::clear());
    EXPECT_FALSE(marker->clipsToBounds());
    ASSERT_EQ(marker->subviews().size(), 3u);

    auto icon = std::dynamic_pointer_cast<ui::ImageView>(marker->subviews()[0]);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image(), ui::Image::imageNamed("icon_transmitter.png"));
    // The bundle's picture is as wide as the marker, its mast drawn in the middle: the icon's
    // middle is the marker's, which the layout puts on the transmitter's direction.
    const ui::Size size = icon->image()->size();
    ASSERT_EQ(size, (ui::Size{200, 40}));
    EXPECT_EQ(icon->frame(), ui::makeRect(0, 0, 200, 40));
    EXPECT_EQ(icon->frame().midX(), marker->bounds().midX());

    const auto name = labelAt(*marker, 1);
    const auto distance = labelAt(*marker, 2);
    ASSERT_TRUE(name && distance);
    EXPECT_EQ(distance, marker->lblDistance());
    EXPECT_EQ(name->frame(), ui::makeRect(0, 40, 200, 40));
    EXPECT_EQ(distance->frame(), ui::makeRect(0, 80, 200, 40));
    EXPECT_EQ(name->text(), "Tryvann");
    EXPECT_EQ(distance->text(), "15.00 km");
    for (const auto& label : {name, distance}) {
        EXPECT_EQ(label->backgroundColor(), ui::Color::rgba(0.3, 0.3, 0.3, 0.7));
        EXPECT_EQ(label->textColor(), ui::Color::white());
        EXPECT_EQ(label->textAlignment(), ui::TextAlignment::center);
    }
    EXPECT_EQ(marker->coordinate(), point);
    EXPECT_EQ(marker->delegate(), delegate);
}

TEST(MarkerViewTest, SatelliteMarkerShowsItsNameAndNoDistance) {
    auto point = pointAt(35786000, "Satellite");
    auto marker = SatelliteMarkerView::initWithCoordinateDelegate(point, {});

    EXPECT_EQ(marker->frame(), ui::makeRect(0, 0, 200, 100));
    ASSERT_EQ(marker->subviews().size(), 2u);
    auto icon = std::dynamic_pointer_cast<ui::ImageView>(marker->subviews()[0]);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image(), ui::Image::imageNamed("icon_satellite.png"));
    const auto name = labelAt(*marker, 1);
    ASSERT_TRUE(name);
    const ui::Size size = icon->image()->size();
    EXPECT_EQ(name->frame(), ui::makeRect(size.width / 2 - 100, size.height, 200, 40));
    // The dish, like the mast, in the middle of a picture as wide as the marker.
    EXPECT_EQ(size, (ui::Size{200, 40}));
    EXPECT_EQ(icon->frame().midX(), marker->bounds().midX());
    EXPECT_EQ(name->text(), "Satellite");
    EXPECT_EQ(name->textColor(), ui::Color::white());

    marker->setNeedsDisplay();
    marker->drawRect(marker->bounds());
    EXPECT_EQ(marker->subviews().size(), 2u);
    EXPECT_EQ(marker->coordinate(), point);
}

TEST(MarkerViewTest, RedrawRefreshesTheDistanceButNotTheName) {
    auto point = pointAt(15000);
    auto marker = MarkerView::initWithCoordinateDelegate(point, {});
    auto window = ui::Window::create(ui::makeRect(0, 0, 667, 375));
    window->addSubview(marker);

    point->setDistanceFromOrigin(14321);
    point->setTitle("Renamed");
    window->displayIfNeeded();
    EXPECT_EQ(marker->lblDistance()->text(), "15.00 km"); // no redraw asked for

    marker->setNeedsDisplay(); // as a layout pass does
    window->displayIfNeeded();
    EXPECT_EQ(marker->lblDistance()->text(), "14.32 km");
    EXPECT_EQ(labelAt(*marker, 1)->text(), "Tryvann");
}

TEST(MarkerViewTest, MarkerLooksBackAtItsPointWithoutKeepingIt) {
    auto point = pointAt(2000);
    auto marker = MarkerView::initWithCoordinateDelegate(point, {});
    point->setDisplayView(marker);
    std::weak_ptr<MarkerView> markerGone = marker;
    marker.reset();
    EXPECT_FALSE(markerGone.expired()); // the point owns it

    auto held = markerGone.lock();
    point.reset();
    EXPECT_EQ(held->coordinate(), nullptr);
    held->drawRect(held->bounds()); // a redraw after the point went keeps the last text
    EXPECT_EQ(held->lblDistance()->text(), "2.00 km");
}

TEST(MarkerViewTest, TouchesGoToTheViewBehindTheMarkers) {
    auto delegate = std::make_shared<Recorder>();
    auto picture = ui::View::create(ui::makeRect(0, 0, 667, 375));
    auto behind = ui::View::create(picture->bounds());
    picture->addSubview(behind);
    auto point = pointAt(1000);
    auto transmitter = MarkerView::initWithCoordinateDelegate(point, delegate);
    auto satellite = SatelliteMarkerView::initWithCoordinateDelegate(point, delegate);
    transmitter->setFrame(ui::makeRect(100, 100, 200, 100));
    satellite->setFrame(ui::makeRect(400, 100, 200, 100));
    picture->addSubview(transmitter);
    picture->addSubview(satellite);

    // The icon, the name and the distance of each.
    for (const ui::Point at : {ui::Point{110, 110}, ui::Point{200, 150}, ui::Point{200, 190},
                               ui::Point{410, 110}, ui::Point{500, 150}}) {
        EXPECT_EQ(picture->hitTest(at), behind) << at.x << ", " << at.y;
    }
    EXPECT_EQ(delegate->touches, 0);
}

} // namespace
