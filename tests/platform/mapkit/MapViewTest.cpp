#include "platform/mapkit/MapView.h"

#include "platform/dispatch/Queue.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using location::Coordinate2D;
using mapkit::MapViewDelegate;
using Op = mapkit::MapViewDelegate::Op;

class Pin final : public mapkit::ObservableAnnotation {
public:
    explicit Pin(Coordinate2D coordinate, std::string title = "pin")
        : m_coordinate{coordinate}, m_title{std::move(title)} {}

    Coordinate2D coordinate() const override { return m_coordinate; }
    std::optional<std::string> title() const override { return m_title; }

    void setCoordinate(Coordinate2D coordinate) {
        willChangeValueForKey("coordinate");
        m_coordinate = coordinate;
        didChangeValueForKey("coordinate");
    }
    void setTitle(std::string title) {
        willChangeValueForKey("title");
        m_title = std::move(title);
        didChangeValueForKey("title");
    }

private:
    Coordinate2D m_coordinate;
    std::string m_title;
};

// Answers the operations it is told to, and counts every message it gets.
class RecordingDelegate final : public MapViewDelegate {
public:
    explicit RecordingDelegate(std::set<Op> answers) : m_answers{std::move(answers)} {}

    bool responds(Op op) const override { return m_answers.contains(op); }

    std::shared_ptr<mapkit::AnnotationView>
    mapViewViewForAnnotation(mapkit::MapView& map,
                             const std::shared_ptr<mapkit::Annotation>& annotation) override {
        ++viewRequests;
        asked.push_back(annotation);
        if (giveNoView) {
            return nullptr;
        }
        auto view = map.dequeueReusableAnnotationViewWithIdentifier("pin");
        if (view) {
            ++reused;
        } else {
            view = mapkit::AnnotationView::create(nullptr, "pin");
            view->setFrame(ui::makeRect(0, 0, 20, 20));
        }
        view->setCanShowCallout(true);
        return view;
    }
    void mapViewRegionWillChangeAnimated(mapkit::MapView&, bool animated) override {
        willChanges.push_back(animated);
    }
    void mapViewRegionDidChangeAnimated(mapkit::MapView& map, bool animated) override {
        didChanges.push_back(animated);
        rectsAtDidChange.push_back(map.visibleMapRect());
    }
    void mapViewDidSelectAnnotationView(mapkit::MapView&,
                                        const std::shared_ptr<mapkit::AnnotationView>&) override {
        ++selections;
    }
    void mapViewDidDeselectAnnotationView(mapkit::MapView&,
                                          const std::shared_ptr<mapkit::AnnotationView>&) override {
        ++deselections;
    }

    int viewRequests{0};
    int reused{0};
    int selections{0};
    int deselections{0};
    bool giveNoView{false};
    std::vector<std::shared_ptr<mapkit::Annotation>> asked;
    std::vector<bool> willChanges;
    std::vector<bool> didChanges;
    std::vector<mapkit::MapRect> rectsAtDidChange;

private:
    std::set<Op> m_answers;
};

const std::set<Op> everything{Op::viewForAnnotation, Op::regionWillChangeAnimated,
                              Op::regionDidChangeAnimated, Op::didSelectAnnotationView,
                              Op::didDeselectAnnotationView};

// A 400 x 300 map on a window, over 30 km around Oslo.
class MapViewTest : public testing::Test {
protected:
    void SetUp() override {
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        m_root->view()->addSubview(m_map);
        m_map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(oslo, 30000, 30000),
                                 false);
        m_map->setDelegate(m_delegate);
    }

    std::shared_ptr<Pin> addPin(Coordinate2D coordinate, std::string title = "pin") {
        auto pin = std::make_shared<Pin>(coordinate, std::move(title));
        m_map->addAnnotation(pin);
        return pin;
    }

    ui::Point shownAt(const mapkit::AnnotationView& view) const {
        const auto frame = m_map->presentationFrameOfView(view);
        return {frame.midX(), frame.midY()};
    }

    static constexpr Coordinate2D oslo{59.91, 10.75};
    // Well out of sight of a 30 km view of Oslo.
    static constexpr Coordinate2D bergen{60.39, 5.32};

    testsupport::FakeClock m_clock;
    testsupport::ScopedDevice m_device;
    std::shared_ptr<ui::Window> m_window{ui::Window::create(ui::makeRect(0, 0, 400, 300))};
    std::shared_ptr<ui::ViewController> m_root{ui::ViewController::create()};
    std::shared_ptr<mapkit::MapView> m_map{mapkit::MapView::create(ui::makeRect(0, 0, 400, 300))};
    std::shared_ptr<RecordingDelegate> m_delegate{std::make_shared<RecordingDelegate>(everything)};
};

TEST_F(MapViewTest, ARegionIsShownWholeInTheViewsShapeAboutItsCentre) {
    const auto wanted = mapkit::coordinateRegionMakeWithDistance(oslo, 30000, 30000);
    const auto shown = m_map->region();
    EXPECT_NEAR(shown.center.latitude, oslo.latitude, 1e-9);
    EXPECT_NEAR(shown.center.longitude, oslo.longitude, 1e-9);
    // The square region fills the view's height; the landscape view shows more east to west.
    const auto rect = m_map->visibleMapRect();
    const auto wantedRect = mapkit::mapRectForCoordinateRegion(wanted);
    EXPECT_NEAR(rect.size.height, wantedRect.size.height, 1e-6);
    EXPECT_GT(rect.size.width, wantedRect.size.width);
    EXPECT_NEAR(rect.size.width / rect.size.height, 400.0 / 300.0, 1e-12);
    const auto fits = m_map->regionThatFits(wanted);
    EXPECT_NEAR(fits.span.latitudeDelta, shown.span.latitudeDelta, 1e-12);
    EXPECT_NEAR(fits.span.longitudeDelta, shown.span.longitudeDelta, 1e-12);
}

TEST_F(MapViewTest, AnAnimatedRegionChangeMovesOnTheClockAndIsToldAtItsEnd) {
    const auto before = m_map->visibleMapRect();
    const Coordinate2D trondheim{63.43, 10.39};
    m_map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(trondheim, 30000, 30000),
                             true);
    EXPECT_EQ(m_delegate->willChanges, std::vector<bool>{true});
    EXPECT_TRUE(m_delegate->didChanges.empty());
    EXPECT_EQ(m_map->visibleMapRect(), before);

    m_clock.advance(mapkit::MapView::regionAnimationDuration / 2);
    const auto midway = m_map->visibleMapRect();
    EXPECT_LT(midway.minY(), before.minY());
    EXPECT_TRUE(m_delegate->didChanges.empty());

    m_clock.advance(mapkit::MapView::regionAnimationDuration);
    EXPECT_EQ(m_delegate->didChanges, std::vector<bool>{true});
    EXPECT_NEAR(m_map->region().center.latitude, trondheim.latitude, 1e-9);
    EXPECT_EQ(m_delegate->rectsAtDidChange.back(), m_map->visibleMapRect());
}

TEST_F(MapViewTest, ARegionThatIsNoPlaceChangesNothingAndTellsNothing) {
    const auto before = m_map->visibleMapRect();
    m_map->setRegionAnimated({mapkit::kInvalidCoordinate, {1, 1}}, false);
    m_map->setRegionAnimated({oslo, {NAN, 1}}, true);
    m_map->setRegionAnimated({oslo, {0, 0}}, false);
    EXPECT_EQ(m_map->visibleMapRect(), before);
    EXPECT_TRUE(m_delegate->willChanges.empty());
    EXPECT_TRUE(m_delegate->didChanges.empty());
}

TEST_F(MapViewTest, ZoomKeepsThePointUnderTheCursorAndStopsAtTheWorldAndTheClosestZoom) {
    const ui::Point cursor{100, 80};
    const auto under = m_map->mapPointForPoint(cursor);
    m_map->zoomBy(2.0, cursor);
    const auto after = m_map->pointForMapPoint(under);
    EXPECT_NEAR(after.x, cursor.x, 1e-6);
    EXPECT_NEAR(after.y, cursor.y, 1e-6);
    EXPECT_EQ(m_delegate->didChanges.size(), 1u);

    m_map->zoomBy(1e12, cursor);
    EXPECT_NEAR(m_map->visibleMapRect().size.width, 400 * mapkit::MapView::minimumScale, 1e-6);
    m_map->zoomBy(1e-12, cursor);
    const auto world = m_map->visibleMapRect();
    EXPECT_NEAR(world.size.width, mapkit::kWorldSize, 1e-3);
    EXPECT_GE(world.minY(), 0.0);
    EXPECT_LE(world.maxY(), mapkit::kWorldSize);
}

TEST_F(MapViewTest, AViewIsAskedForWhenAnAnnotationComesIntoSightAndPutAwayWhenItGoes) {
    auto near = addPin(oslo);
    auto far = addPin(bergen);
    EXPECT_EQ(m_delegate->viewRequests, 1);
    auto view = m_map->viewForAnnotation(*near);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isDescendantOf(*m_map));
    EXPECT_EQ(view->annotation(), near); // handed back without one, it was given this one
    EXPECT_EQ(shownAt(*view).x, 200);
    EXPECT_EQ(shownAt(*view).y, 150);
    EXPECT_FALSE(m_map->viewForAnnotation(*far));

    // Dragged until Oslo is out of sight and Bergen in it: the view is put away and used again.
    const auto bergenPoint = m_map->pointForMapPoint(mapkit::mapPointForCoordinate(bergen));
    m_map->dragBy({200 - bergenPoint.x, 150 - bergenPoint.y});
    EXPECT_FALSE(m_map->viewForAnnotation(*near));
    auto farView = m_map->viewForAnnotation(*far);
    ASSERT_TRUE(farView);
    EXPECT_EQ(farView, view);
    EXPECT_EQ(m_delegate->reused, 1);
    EXPECT_TRUE(m_delegate->didChanges.empty()); // the drag is not over yet
    m_map->endDragging();
    EXPECT_EQ(m_delegate->didChanges, std::vector<bool>{false});
    EXPECT_EQ(m_delegate->willChanges, std::vector<bool>{false});

    m_map->removeAnnotation(far);
    EXPECT_FALSE(farView->superview());
    EXPECT_FALSE(farView->annotation());
    EXPECT_EQ(m_map->dequeueReusableAnnotationViewWithIdentifier("pin"), farView);
    EXPECT_FALSE(m_map->dequeueReusableAnnotationViewWithIdentifier("pin"));
}

TEST_F(MapViewTest, ACoordinateChangedInsideAViewAnimationMovesTheViewOverItsDuration) {
    auto pin = addPin(oslo);
    auto view = m_map->viewForAnnotation(*pin);
    ASSERT_TRUE(view);
    const Coordinate2D east{oslo.latitude, oslo.longitude + 0.1};
    const auto target = m_map->pointForMapPoint(mapkit::mapPointForCoordinate(east));

    ui::ViewAnimation::beginAnimations("move");
    ui::ViewAnimation::setAnimationDuration(0.5);
    pin->setCoordinate(east);
    ui::ViewAnimation::commitAnimations();
    EXPECT_EQ(shownAt(*view).x, 200);
    m_clock.advance(0.25);
    EXPECT_GT(shownAt(*view).x, 200);
    EXPECT_LT(shownAt(*view).x, target.x);
    m_clock.advance(0.3);
    EXPECT_NEAR(shownAt(*view).x, target.x, 1e-9);

    // Outside an animation it jumps; out of sight at once, it is put away.
    pin->setCoordinate(oslo);
    EXPECT_EQ(shownAt(*view).x, 200);
    pin->setCoordinate(bergen);
    EXPECT_FALSE(m_map->viewForAnnotation(*pin));
    EXPECT_FALSE(view->superview());
    // And it comes back into sight with a view placed at once, even inside an animation.
    ui::ViewAnimation::beginAnimations("back");
    ui::ViewAnimation::setAnimationDuration(0.5);
    pin->setCoordinate(oslo);
    ui::ViewAnimation::commitAnimations();
    auto back = m_map->viewForAnnotation(*pin);
    ASSERT_TRUE(back);
    EXPECT_EQ(shownAt(*back).x, 200);
    EXPECT_EQ(back->presentationFrame().size, (ui::Size{20, 20}));
}

TEST_F(MapViewTest, ADragDuringAMoveCarriesThePinAlongWithoutStoppingIt) {
    auto pin = addPin(oslo);
    auto view = m_map->viewForAnnotation(*pin);
    ASSERT_TRUE(view);
    const Coordinate2D east{oslo.latitude, oslo.longitude + 0.1};
    const auto target = m_map->pointForMapPoint(mapkit::mapPointForCoordinate(east));

    ui::ViewAnimation::beginAnimations("move");
    ui::ViewAnimation::setAnimationDuration(0.5);
    pin->setCoordinate(east);
    ui::ViewAnimation::commitAnimations();
    m_clock.advance(0.1);
    const double before = shownAt(*view).x;
    m_map->dragBy({-30, 0});
    EXPECT_NEAR(shownAt(*view).x, before - 30, 1e-9);
    m_clock.advance(0.1);
    EXPECT_GT(shownAt(*view).x, before - 30); // still on its way
    m_clock.advance(0.4);
    EXPECT_NEAR(shownAt(*view).x, target.x - 30, 1e-9);
    m_map->endDragging();
}

TEST_F(MapViewTest, ANewTitleAsksForTheViewAgainWithoutStoppingItsMove) {
    auto pin = addPin(oslo);
    auto view = m_map->viewForAnnotation(*pin);
    ASSERT_TRUE(view);
    const Coordinate2D east{oslo.latitude, oslo.longitude + 0.1};

    ui::ViewAnimation::beginAnimations("move");
    ui::ViewAnimation::setAnimationDuration(0.5);
    pin->setCoordinate(east);
    pin->setTitle("renamed");
    ui::ViewAnimation::commitAnimations();
    EXPECT_EQ(m_delegate->viewRequests, 2);
    EXPECT_EQ(m_delegate->asked.back(), pin);
    EXPECT_EQ(m_map->viewForAnnotation(*pin), view); // the delegate took the same view again
    m_clock.advance(0.25);
    EXPECT_GT(shownAt(*view).x, 200); // still on its way
}

TEST_F(MapViewTest, WithoutAViewFromTheDelegateThePlatformsMarkersStand) {
    m_delegate->giveNoView = true;
    auto pin = addPin(oslo);
    auto view = m_map->viewForAnnotation(*pin);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->marker(), mapkit::AnnotationView::Marker::pin);
    EXPECT_EQ(view->annotation(), pin);

    m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    m_device->setPosition(oslo, 10);
    m_map->setShowsUserLocation(true);
    EXPECT_TRUE(m_map->annotations().size() == 1u); // no fix yet
    dispatch::mainQueue().drain();
    ASSERT_EQ(m_map->annotations().size(), 2u);
    EXPECT_EQ(m_map->annotations().back(), m_map->userLocation());
    auto dot = m_map->viewForAnnotation(*m_map->userLocation());
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->marker(), mapkit::AnnotationView::Marker::userLocation);
}

TEST_F(MapViewTest, TheUserLocationFollowsTheDeviceWhileShownAndLeavesWhenNot) {
    m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    m_device->setPosition(oslo, 10);
    m_map->setShowsUserLocation(true);
    dispatch::mainQueue().drain();
    const auto user = m_map->userLocation();
    EXPECT_EQ(user->coordinate(), oslo);
    auto view = m_map->viewForAnnotation(*user);
    ASSERT_TRUE(view);
    m_device->moveBy(0, 1000);
    dispatch::mainQueue().drain();
    EXPECT_GT(user->coordinate().longitude, oslo.longitude);
    EXPECT_GT(shownAt(*view).x, 200);

    m_map->setShowsUserLocation(false);
    EXPECT_TRUE(m_map->annotations().empty());
    EXPECT_FALSE(m_map->viewForAnnotation(*user));
}

TEST_F(MapViewTest, ATapSelectsAPinAndATapBesideDeselectsIt) {
    auto pin = addPin(oslo);
    auto view = m_map->viewForAnnotation(*pin);
    ASSERT_TRUE(view);
    m_window->tap({200, 150});
    EXPECT_EQ(m_map->selectedAnnotations(), std::vector<std::shared_ptr<mapkit::Annotation>>{pin});
    EXPECT_TRUE(view->isSelected());
    EXPECT_TRUE(view->showsCallout());
    EXPECT_EQ(m_delegate->selections, 1);

    m_window->tap({20, 20});
    EXPECT_TRUE(m_map->selectedAnnotations().empty());
    EXPECT_FALSE(view->isSelected());
    EXPECT_EQ(m_delegate->deselections, 1);

    // A pin out of sight has no view to select; a selected pin that goes out of sight is let go.
    auto far = addPin(bergen);
    m_map->selectAnnotationAnimated(far, false);
    EXPECT_TRUE(m_map->selectedAnnotations().empty());
    m_map->selectAnnotationAnimated(pin, false);
    EXPECT_EQ(m_delegate->selections, 2);
    pin->setCoordinate(bergen);
    EXPECT_TRUE(m_map->selectedAnnotations().empty());
    EXPECT_EQ(m_delegate->deselections, 2);
}

TEST_F(MapViewTest, ADelegateIsSentOnlyWhatItAnswers) {
    auto silent = std::make_shared<RecordingDelegate>(std::set<Op>{});
    m_map->setDelegate(silent);
    auto pin = addPin(oslo);
    m_map->zoomBy(2, {200, 150});
    m_map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(oslo, 30000, 30000), true);
    m_clock.advance(1);
    m_map->dragBy({10, 10});
    m_map->endDragging();
    m_map->selectAnnotationAnimated(pin, true);
    m_map->deselectAnnotationAnimated(pin, true);
    EXPECT_EQ(silent->viewRequests, 0);
    EXPECT_TRUE(silent->willChanges.empty());
    EXPECT_TRUE(silent->didChanges.empty());
    EXPECT_EQ(silent->selections, 0);
    EXPECT_EQ(silent->deselections, 0);
    // What it does not answer, the platform does.
    auto view = m_map->viewForAnnotation(*pin);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->marker(), mapkit::AnnotationView::Marker::pin);
}

} // namespace
