#include "map/MapViewController.h"

#include "data/TransmitterAnnotation.h"
#include "map/MapScreens.h"
#include "platform/foundation/Bundle.h"
#include "platform/mapkit/CalloutPlacement.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/data/DataTestSupport.h"
#include "tests/map/ClusterTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using location::Coordinate2D;

// The map screen from the app's own storyboard, on a window, over the seed's store in a scoped
// home; the transmitters come from "myQ" and the tree from the background queue.
class MapScreenTest : public testing::Test {
protected:
    static constexpr Coordinate2D tryvann{59.9886, 10.6681};

    // The position may be used unless a test says otherwise, so that no request stays open.
    void SetUp() override {
        allowThePosition();
        ASSERT_TRUE(m_app.launch());
        registerMapScreenClasses();
        m_storyboard = ui::Storyboard::storyboardWithName("Main");
        ASSERT_TRUE(m_storyboard);
    }
    void TearDown() override {
        m_window.reset();
        m_screen.reset();
        dispatch::mainQueue().drain();
    }

    // Loads the screen and puts it on: it will appear and did appear.
    void open() {
        m_screen = std::dynamic_pointer_cast<MapViewController>(
            m_storyboard->instantiateViewControllerWithIdentifier("map"));
        ASSERT_TRUE(m_screen);
        m_window->setRootViewController(m_screen);
        m_window->makeKeyAndVisible();
        ASSERT_TRUE(m_screen->mapView());
    }
    // Until the transmitters are on the map.
    void waitForTransmitters() {
        ASSERT_TRUE(dispatch::mainQueue().runUntil(
            [&] {
                auto map = m_screen->mapView();
                return map->rootMapCluster() && !map->isSettingAnnotations();
            },
            std::chrono::seconds{10}))
            << "the transmitters did not reach the map";
    }
    void disappear() {
        m_screen->beginAppearanceTransition(false, false);
        m_screen->endAppearanceTransition(false);
    }
    void appear() {
        m_screen->beginAppearanceTransition(true, false);
        m_screen->endAppearanceTransition(false);
    }
    // Lets a position fix arrive and the map's move to it end.
    void settle() {
        dispatch::mainQueue().drain();
        m_clock.advance(1.0);
    }
    std::shared_ptr<KQClusterMapView> map() const { return m_screen->mapView(); }
    static bool isCentredOn(const mapkit::CoordinateRegion& region, Coordinate2D place) {
        return std::abs(region.center.latitude - place.latitude) < 1e-6 &&
               std::abs(region.center.longitude - place.longitude) < 1e-6;
    }
    void allowThePosition() {
        m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    }

    testsupport::FakeClock m_clock;
    testsupport::ScopedDevice m_device;
    datatest::LaunchedApp m_app;
    std::shared_ptr<ui::Storyboard> m_storyboard;
    std::shared_ptr<ui::Window> m_window{ui::Window::create(ui::Screen::mainScreen().bounds())};
    std::shared_ptr<MapViewController> m_screen;
};

TEST_F(MapScreenTest, EveryStoredTransmitterIsOnTheMapInAtMostSixteenPins) {
    open();
    EXPECT_EQ(m_screen->viewType(), ViewTypeMap);
    waitForTransmitters();
    const auto seed = datatest::seedListRows();
    std::multiset<std::string> expected;
    for (const auto& row : seed) {
        expected.insert(row.name);
    }
    std::multiset<std::string> onMap;
    for (const auto& annotation : map()->rootMapCluster()->originalAnnotations()) {
        ASSERT_TRUE(std::dynamic_pointer_cast<TransmitterAnnotation>(annotation));
        onMap.insert(annotation->title().value_or(""));
    }
    EXPECT_EQ(onMap, expected);

    int pooled = 0;
    for (const auto& annotation : map()->annotations()) {
        pooled += std::dynamic_pointer_cast<KQClusterAnnotation>(annotation) != nullptr;
    }
    EXPECT_EQ(pooled, 64);
    const auto shown = map()->displayedAnnotations();
    EXPECT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), 16u);
}

TEST_F(MapScreenTest, TheFirstFixOfEachAppearanceCentresTheMapOnceAndTheListIsLoadedOnce) {
    m_device->setPosition(tryvann, 500);
    open();
    waitForTransmitters();
    settle();
    const auto region = map()->region();
    EXPECT_TRUE(isCentredOn(region, tryvann));
    const auto fitted =
        map()->regionThatFits(mapkit::coordinateRegionMakeWithDistance(tryvann, 30000.0, 30000.0));
    EXPECT_NEAR(region.span.latitudeDelta, fitted.span.latitudeDelta, 1e-9);
    EXPECT_NEAR(region.span.longitudeDelta, fitted.span.longitudeDelta, 1e-9);
    const auto tree = map()->rootMapCluster();

    // Later moves leave the map where it is.
    m_device->moveBy(5000, 0);
    settle();
    EXPECT_TRUE(isCentredOn(map()->region(), tryvann));

    // Back on screen: a new manager, a new centring, the same transmitters.
    disappear();
    appear();
    settle();
    EXPECT_TRUE(isCentredOn(map()->region(), m_device->position()));
    EXPECT_EQ(map()->rootMapCluster(), tree);
}

TEST_F(MapScreenTest, LeavingBeforeAFixStopsTheUpdates) {
    m_device->setPermission(ui::LocationPermission::denied);
    open();
    waitForTransmitters();
    settle();
    const auto before = map()->region();
    disappear();
    allowThePosition();
    settle();
    EXPECT_EQ(map()->region(), before);
}

TEST_F(MapScreenTest, ThePositionIsAskedForFromSystemVersionEightOnAndUpdatesStartAlways) {
    struct Case {
        const char* version;
        bool asks;
    };
    const Case cases[] = {
        {"7.1", false}, {"8.0", true}, {"8.1.2", true}, {"9.3", true}, {"10.0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        m_device->setPermission(ui::LocationPermission::notDetermined);
        auto profile = m_device->profile();
        profile.systemVersion = c.version;
        m_device->setProfile(profile);
        ui::clearShownAlerts();
        m_device->setPosition({60.39, 5.32}, 10);
        open();
        dispatch::mainQueue().drain();
        const auto alerts = ui::shownAlerts();
        ASSERT_EQ(alerts.size(), c.asks ? 1u : 0u);
        ASSERT_TRUE(m_screen->locationManager());
        // Once the position may be used, the updates that were started deliver the fix.
        if (c.asks) {
            alerts[0]->dismissWithClickedButtonIndex(1); // "Allow"
        } else {
            allowThePosition();
        }
        settle();
        EXPECT_TRUE(isCentredOn(map()->region(), {60.39, 5.32}));
        waitForTransmitters();
        m_window->setRootViewController(nullptr);
        m_screen.reset();
    }
}

TEST_F(MapScreenTest, ASinglePinTellsOfItsTransmitterAndAClusterPinOfItsCount) {
    foundation::setPreferredLanguagesOverride({"en"}); // the cluster texts below are English
    open();
    waitForTransmitters();
    // Close to one transmitter: its own pin.
    map()->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(tryvann, 2000, 2000), false);
    m_clock.advance(1);
    std::shared_ptr<KQClusterAnnotation> single;
    for (const auto& annotation : map()->displayedAnnotations()) {
        if (annotation->type() == KQClusterAnnotation::singleType &&
            annotation->title() == "Oslo Tryvassh\xC3\xB8gda") {
            single = annotation;
        }
    }
    ASSERT_TRUE(single);
    auto view = map()->viewForAnnotation(*single);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->reuseIdentifier(), "transmitter");
    EXPECT_EQ(view->image()->path().filename(), "icon_singleTransmitter.png");
    ASSERT_TRUE(std::dynamic_pointer_cast<TransmitterAnnotation>(view->annotation()));
    EXPECT_EQ(view->annotation()->title(), "Oslo Tryvassh\xC3\xB8gda");
    EXPECT_EQ(view->annotation()->subtitle(),
              foundation::Bundle::mainBundle().localizedString("range") + ": 80 km");
    map()->selectClusterAnnotationAnimated(single, false);
    EXPECT_TRUE(view->showsCallout());

    // Far out: clusters, whose callouts give the count and the hint to zoom in.
    map()->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance({65, 15}, 3e6, 3e6), false);
    m_clock.advance(1);
    int clusters = 0;
    for (const auto& annotation : map()->displayedAnnotations()) {
        if (annotation->type() != KQClusterAnnotation::clusterType) {
            continue;
        }
        ++clusters;
        const auto count = annotation->originalAnnotations().size();
        EXPECT_EQ(annotation->title(), std::to_string(count) + " transmitters");
        EXPECT_EQ(annotation->subtitle(), "Zoom in to see each one");
        auto clusterView = map()->viewForAnnotation(*annotation);
        if (clusterView) {
            EXPECT_EQ(clusterView->reuseIdentifier(), "cluster");
            EXPECT_EQ(clusterView->annotation(), annotation);
            EXPECT_EQ(clusterView->image()->path().filename(), "icon_cluster.png");
        }
    }
    EXPECT_GT(clusters, 0);
}

// A cluster pool annotation of the map made to show a node of n transmitters, in sight.
class CountLabelTest : public MapScreenTest {
protected:
    std::shared_ptr<KQClusterAnnotation> clusterOf(std::size_t count) {
        cluster_test::Annotations annotations;
        for (std::size_t i = 0; i < count; ++i) {
            annotations.push_back(cluster_test::at(59.9, 10.7));
        }
        m_trees.push_back(cluster_test::buildTree(annotations));
        std::shared_ptr<KQClusterAnnotation> free;
        for (const auto& annotation : map()->annotations()) {
            auto pooled = std::dynamic_pointer_cast<KQClusterAnnotation>(annotation);
            if (pooled && pooled->type() == KQClusterAnnotation::clusterType &&
                !pooled->cluster()) {
                free = pooled;
            }
        }
        EXPECT_TRUE(free);
        free->setCluster(m_trees.back());
        free->setCoordinate(map()->region().center);
        return free;
    }
    static std::shared_ptr<ui::Label> labelOf(const mapkit::AnnotationView& view) {
        return std::dynamic_pointer_cast<ui::Label>(
            const_cast<mapkit::AnnotationView&>(view).viewWithTag(7));
    }

    std::vector<std::shared_ptr<const KQMapCluster>> m_trees;
};

TEST_F(CountLabelTest, AClusterPinCountsItsTransmittersAndTheRefreshOnlyTwoDigits) {
    struct Case {
        std::size_t count;
        const char* refreshed;
    };
    const Case cases[] = {{150, ""}, {100, ""}, {99, "99"}, {2, "2"}};
    open();
    waitForTransmitters();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto annotation = clusterOf(c.count);
        auto view = map()->viewForAnnotation(*annotation);
        ASSERT_TRUE(view);
        auto label = labelOf(*view);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), std::to_string(c.count));
        EXPECT_EQ(label->font().pointSize(), 10.0);
        EXPECT_EQ(label->textColor(), ui::Color::white());

        m_screen->clusterAnimationDidStopForMapView(*map());
        EXPECT_EQ(labelOf(*view), label);
        EXPECT_EQ(label->text(), c.refreshed);
        EXPECT_EQ(label->font().pointSize(), 10.0); // a label keeps the size it was made with
        annotation->reset();
    }
}

TEST_F(CountLabelTest, TheCountLabelIsCentredOnTheIcon) {
    open();
    waitForTransmitters();
    auto view = map()->viewForAnnotation(*clusterOf(150));
    ASSERT_TRUE(view);
    // The fixed text metric: 0.6 x 10 points a character, 1.2 x 10 points a line.
    const auto icon = view->image()->size();
    EXPECT_EQ(labelOf(*view)->frame(),
              ui::makeRect((icon.width - 18) / 2, (icon.height - 12) / 2, 18, 12));
}

TEST_F(CountLabelTest, ASinglePinGetsAnEmptySmallLabelAtTheFirstRefreshThatFindsIt) {
    open();
    waitForTransmitters();
    map()->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(tryvann, 2000, 2000), false);
    m_clock.advance(1);
    // The change of region that follows refreshes the labels of the pins now in sight.
    map()->dragBy({0, 0});
    map()->endDragging();
    bool found = false;
    for (const auto& annotation : map()->displayedAnnotations()) {
        auto view = map()->viewForAnnotation(*annotation);
        if (annotation->type() != KQClusterAnnotation::singleType || !view) {
            continue;
        }
        found = true;
        auto label = labelOf(*view);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "");
        EXPECT_EQ(label->font().pointSize(), 9.0);
    }
    EXPECT_TRUE(found);
}

TEST_F(MapScreenTest, ACalloutByTheBarStaysLeftOfItAndInsideTheUncoveredMap) {
    open();
    waitForTransmitters();
    const auto bar = m_screen->view()->subviews().back();
    ASSERT_GT(bar->frame().minX(), 0);
    ASSERT_EQ(bar->frame().maxX(), map()->bounds().width());
    EXPECT_EQ(map()->uncoveredBounds(),
              ui::makeRect(0, 0, bar->frame().minX(), map()->bounds().height()));

    // One transmitter's pin, dragged to just left of the bar, near the top.
    map()->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(tryvann, 2000, 2000), false);
    m_clock.advance(1);
    const ui::Point middle{map()->bounds().width() / 2, map()->bounds().height() / 2};
    const ui::Point byTheBar{bar->frame().minX() - 7, 39};
    map()->dragBy({byTheBar.x - middle.x, byTheBar.y - middle.y});
    map()->endDragging();
    m_clock.advance(1);
    std::shared_ptr<mapkit::AnnotationView> pin;
    for (const auto& annotation : map()->displayedAnnotations()) {
        if (annotation->title() == "Oslo Tryvassh\xC3\xB8gda") {
            map()->selectClusterAnnotationAnimated(annotation, false);
            pin = map()->viewForAnnotation(*annotation);
        }
    }
    ASSERT_TRUE(pin);
    ASSERT_TRUE(pin->showsCallout());
    const ui::Rect pinFrame = map()->presentationFrameOfView(*pin);
    ASSERT_NEAR(pinFrame.midX(), byTheBar.x, 1);

    // A callout as wide as a long name: over the whole map it would reach under the bar.
    const ui::Size callout{190, 50};
    ASSERT_GT(mapkit::placeCallout(callout, pinFrame, map()->bounds()).box.maxX(),
              bar->frame().minX());
    const ui::Rect box = mapkit::placeCallout(callout, pinFrame, map()->uncoveredBounds()).box;
    EXPECT_LE(box.maxX(), bar->frame().minX() - mapkit::CalloutPlacement::margin);
    EXPECT_GE(box.minX(), mapkit::CalloutPlacement::margin);
    EXPECT_GE(box.minY(), mapkit::CalloutPlacement::margin);
    EXPECT_LE(box.maxY(), map()->bounds().height() - mapkit::CalloutPlacement::margin);
    EXPECT_EQ(box.size, callout);
}

TEST_F(MapScreenTest, AnEmptyStoreGivesAMapWithoutTransmitterPins) {
    datatest::executeOnStore("DELETE FROM ZTRANSMITTERS");
    open();
    waitForTransmitters();
    EXPECT_TRUE(map()->rootMapCluster()->originalAnnotations().empty());
    EXPECT_TRUE(map()->displayedAnnotations().empty());
}

TEST_F(MapScreenTest, TheUserLocationKeepsThePlatformsOwnMarker) {
    open();
    waitForTransmitters();
    settle();
    const auto user = map()->userLocation();
    EXPECT_FALSE(m_screen->mapViewViewForAnnotation(*map(), user));
    auto view = map()->viewForAnnotation(*user);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->marker(), mapkit::AnnotationView::Marker::userLocation);
}

} // namespace
