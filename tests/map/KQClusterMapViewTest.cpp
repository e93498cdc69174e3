#include "platform/foundation/Bundle.h"
#include "tests/map/ClusterMapViewTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace cluster_test;

// Annotations spread over the 30 km view of Oslo.
Annotations aroundOslo(int count, unsigned seed = 7) {
    std::mt19937 random{seed};
    std::uniform_real_distribution<double> latitude{59.83, 59.99};
    std::uniform_real_distribution<double> longitude{10.5, 11.0};
    Annotations annotations;
    for (int i = 0; i < count; ++i) {
        annotations.push_back(at(latitude(random), longitude(random), 't' + std::to_string(i)));
    }
    return annotations;
}

// Thirty on one spot and three apart from them and each other: shown as leaves and clusters.
Annotations mixed() {
    Annotations annotations;
    for (int i = 0; i < 30; ++i) {
        annotations.push_back(at(59.91, 10.75, "spot " + std::to_string(i)));
    }
    annotations.push_back(at(59.85, 10.55, "south-west"));
    annotations.push_back(at(59.97, 10.95, "north-east"));
    annotations.push_back(at(59.85, 10.95, "south-east"));
    return annotations;
}

TEST_F(ClusterMapViewTest, PoolsHoldTwiceTheNumberOfClustersOfEachKindBesideTheUserLocation) {
    m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    m_map->setShowsUserLocation(true);
    dispatch::mainQueue().drain();
    show(aroundOslo(50));
    EXPECT_EQ(singles().size(), 32u);
    EXPECT_EQ(clusters().size(), 32u);
    ASSERT_EQ(m_map->annotations().size(), 65u);
    const auto user = m_map->userLocation();
    EXPECT_NE(std::find(m_map->annotations().begin(), m_map->annotations().end(), user),
              m_map->annotations().end());

    // A new set keeps the user's position and replaces every pooled annotation.
    const auto before = pooled();
    m_delegate->clusters = 3;
    show(aroundOslo(10));
    const auto after = pooled();
    EXPECT_EQ(after.size(), 12u);
    for (const auto& annotation : after) {
        EXPECT_EQ(std::find(before.begin(), before.end(), annotation), before.end());
    }
    EXPECT_EQ(m_map->annotations().size(), 13u);

    // No clusters asked for: no pooled annotation at all.
    m_delegate->clusters = 0;
    show(aroundOslo(10));
    EXPECT_TRUE(pooled().empty());
    EXPECT_EQ(m_map->annotations().size(), 1u);
}

TEST_F(ClusterMapViewTest, AnnotationsReachTheMapOnlyThroughASet) {
    show(aroundOslo(5));
    const auto before = m_map->annotations();
    m_map->addAnnotation(at(59.9, 10.7));
    m_map->addAnnotations(aroundOslo(3));
    EXPECT_EQ(m_map->annotations(), before);
}

struct ForwardingCase {
    const char* name;
    std::set<Op> map;
    std::set<ClusterOp> cluster;
    // Who is asked for the views of single pins, cluster pins and the user's position.
    bool singlesAsked;
    bool clustersAskedAsClusters;
    bool clustersAskedAsAnnotations;
};

TEST_F(ClusterMapViewTest, EachViewIsAskedOfTheDelegateOnlyThroughWhatItAnswers) {
    const ForwardingCase cases[] = {
        {"both view questions",
         {Op::viewForAnnotation},
         {ClusterOp::mapViewViewForClusterAnnotation},
         true,
         true,
         false},
        {"only the map's view question", {Op::viewForAnnotation}, {}, true, false, true},
        {"only the cluster view question",
         {},
         {ClusterOp::mapViewViewForClusterAnnotation},
         false,
         true,
         false},
        {"no view question", {}, {}, false, false, false},
    };
    m_device->setPermission(ui::LocationPermission::authorizedWhenInUse);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_map->setShowsUserLocation(false);
        auto delegate = std::make_shared<RecordingClusterDelegate>();
        delegate->mapAnswers = c.map;
        delegate->clusterAnswers = c.cluster;
        delegate->clusterAnswers.insert(ClusterOp::numberOfClustersInMapView);
        m_map->setDelegate(delegate);
        m_map->setShowsUserLocation(true);
        dispatch::mainQueue().drain();
        show(mixed());

        int singlesAsked = 0;
        int clustersAsClusters = 0;
        int clustersAsAnnotations = 0;
        bool userAsked = false;
        for (const auto& asked : delegate->viewForAnnotation) {
            auto annotation = std::dynamic_pointer_cast<KQClusterAnnotation>(asked);
            userAsked = userAsked || asked == m_map->userLocation();
            singlesAsked += annotation && annotation->type() == KQClusterAnnotation::singleType;
            clustersAsAnnotations +=
                annotation && annotation->type() == KQClusterAnnotation::clusterType;
        }
        for (const auto& asked : delegate->viewForClusterAnnotation) {
            auto annotation = std::dynamic_pointer_cast<KQClusterAnnotation>(asked);
            ASSERT_TRUE(annotation);
            EXPECT_EQ(annotation->type(), KQClusterAnnotation::clusterType);
            ++clustersAsClusters;
        }
        EXPECT_EQ(singlesAsked > 0, c.singlesAsked);
        EXPECT_EQ(clustersAsClusters > 0, c.clustersAskedAsClusters);
        EXPECT_EQ(clustersAsAnnotations > 0, c.clustersAskedAsAnnotations);
        EXPECT_EQ(userAsked, c.map.contains(Op::viewForAnnotation));
        // Whatever is not answered gets the platform's marker.
        for (const auto& annotation : m_map->displayedAnnotations()) {
            auto view = m_map->viewForAnnotation(*annotation);
            if (!view) {
                continue; // out of sight
            }
            const bool answered = annotation->type() == KQClusterAnnotation::singleType
                                      ? c.singlesAsked
                                      : c.clustersAskedAsClusters || c.clustersAskedAsAnnotations;
            EXPECT_EQ(view->marker() == mapkit::AnnotationView::Marker::pin, !answered);
        }
    }
}

TEST_F(ClusterMapViewTest, MapMessagesTheViewDoesNotHandleReachTheDelegateOnlyWhenItAnswers) {
    for (bool answers : {false, true}) {
        SCOPED_TRACE(answers ? "answers" : "answers nothing");
        auto delegate = std::make_shared<RecordingClusterDelegate>();
        if (answers) {
            delegate->mapAnswers = {Op::regionWillChangeAnimated, Op::regionDidChangeAnimated,
                                    Op::didSelectAnnotationView, Op::didDeselectAnnotationView};
            delegate->clusterAnswers = {ClusterOp::clusterAnimationDidStopForMapView,
                                        ClusterOp::mapViewDidFinishClustering};
        }
        m_map->setDelegate(delegate);
        show({at(59.91, 10.75, "one")});
        const auto pin = m_map->displayedAnnotations().at(0);
        m_map->selectClusterAnnotationAnimated(pin, false);
        regionChange(); // deselects the pin
        const int expected = answers ? 1 : 0;
        for (const char* message :
             {"regionWillChange", "regionDidChange", "didSelect", "didDeselect",
              "clusterAnimationDidStop", "didFinishClustering"}) {
            EXPECT_EQ(delegate->sent[message], expected) << message;
        }
        // What the delegate does not answer is not even asked for.
        EXPECT_EQ(delegate->sent["numberOfClusters"], 0);
        EXPECT_EQ(delegate->sent["clusterTitle"], 0);
        EXPECT_EQ(delegate->sent["gamma"], 0);
        EXPECT_EQ(delegate->sent["showSubtitle"], 0);
        endAnimation();
    }
}

TEST_F(ClusterMapViewTest, WithoutAnswersTheDefaultsHold) {
    auto delegate = std::make_shared<RecordingClusterDelegate>();
    m_map->setDelegate(delegate);
    show(mixed());
    EXPECT_EQ(singles().size(), 64u);
    EXPECT_EQ(clusters().size(), 64u);
    int clustersShown = 0;
    for (const auto& annotation : m_map->displayedAnnotations()) {
        if (annotation->type() != KQClusterAnnotation::clusterType) {
            continue;
        }
        ++clustersShown;
        EXPECT_EQ(annotation->title(),
                  std::to_string(annotation->originalAnnotations().size()) + " elements");
        EXPECT_EQ(annotation->subtitle(),
                  foundation::Bundle::mainBundle().localizedString("zoomToReveal"));
    }
    EXPECT_GT(clustersShown, 0);
}

TEST_F(ClusterMapViewTest, TheDelegatesAnswersShapeTheTree) {
    m_delegate->clusterAnswers.insert({ClusterOp::clusterTitleForMapView,
                                       ClusterOp::shouldShowSubtitleForClusterAnnotationsInMapView,
                                       ClusterOp::clusterDiscriminationPowerForMapView});
    m_delegate->clusters = 1;
    show({at(59.91, 10.70, "west"), at(59.91, 10.80, "east")});
    EXPECT_EQ(m_delegate->sent["clusterTitle"], 1);
    EXPECT_EQ(m_delegate->sent["showSubtitle"], 1);
    EXPECT_EQ(m_delegate->sent["gamma"], 1);
    const auto shown = m_map->displayedAnnotations();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "2 together");
    EXPECT_FALSE(shown[0]->subtitle());
}

TEST_F(ClusterMapViewTest, SetsDuringABuildWaitAndOnlyTheLastOneIsBuiltNext) {
    m_delegate->clusterAnswers.insert(
        {ClusterOp::clusterTitleForMapView, ClusterOp::mapViewDidFinishClustering});
    const auto first = aroundOslo(20, 1);
    const auto dropped = aroundOslo(20, 2);
    const auto last = aroundOslo(20, 3);
    m_map->setAnnotations(first);
    m_map->setAnnotations(dropped);
    m_map->setAnnotations(last);
    EXPECT_EQ(m_delegate->sent["clusterTitle"], 1);
    ASSERT_TRUE(dispatch::mainQueue().runUntil(
        [&] { return m_delegate->sent["didFinishClustering"] == 2; }, std::chrono::seconds{10}));
    EXPECT_FALSE(m_map->isSettingAnnotations());
    EXPECT_EQ(m_delegate->sent["clusterTitle"], 2);
    ASSERT_TRUE(m_map->rootMapCluster());
    const auto built = m_map->rootMapCluster()->originalAnnotations();
    EXPECT_EQ((std::set<std::shared_ptr<mapkit::Annotation>>{built.begin(), built.end()}),
              (std::set<std::shared_ptr<mapkit::Annotation>>{last.begin(), last.end()}));
    dispatch::mainQueue().drain();
    EXPECT_EQ(m_delegate->sent["didFinishClustering"], 2);
}

TEST_F(ClusterMapViewTest, ARegionChangeDuringABuildShowsNothingUntilTheTreeIsThere) {
    show(aroundOslo(30));
    EXPECT_FALSE(m_map->displayedAnnotations().empty());
    m_map->setAnnotations(aroundOslo(30, 9));
    EXPECT_FALSE(m_map->rootMapCluster());
    regionChange();
    for (const auto& annotation : pooled()) {
        EXPECT_TRUE(isParked(*annotation));
    }
    EXPECT_TRUE(m_map->displayedAnnotations().empty());
    waitForBuild();
    EXPECT_FALSE(m_map->displayedAnnotations().empty());
}

// A tree of a leaf L in the west and a cluster R of two points in the east, shown first as its
// root C alone (one cluster asked for), then as L and R (two asked for).
class ClusterRegroupingTest : public ClusterMapViewTest {
protected:
    void SetUp() override {
        m_delegate->clusters = 1;
        show({at(59.91, 10.62, "west"), at(59.91, 10.88, "east"), at(59.915, 10.885, "east too")});
        // The end of the first regrouping's animation, which clears the mark of any regrouping
        // under way, is out of the way.
        endAnimation();
        root = m_map->rootMapCluster().get();
        ASSERT_TRUE(root);
        const auto children = root->children();
        ASSERT_EQ(children.size(), 2u);
        leaf = children[0]->annotation() ? children[0] : children[1];
        right = children[0]->annotation() ? children[1] : children[0];
        ASSERT_TRUE(leaf->annotation());
        ASSERT_FALSE(right->annotation());
    }

    // With two clusters asked for, C splits into L and R.
    void split() {
        m_delegate->clusters = 2;
        regionChange();
    }

    const KQMapCluster* root{nullptr};
    const KQMapCluster* leaf{nullptr};
    const KQMapCluster* right{nullptr};
};

TEST_F(ClusterRegroupingTest, TheFirstRegroupingAfterABuildPlacesItsPinsAtOnce) {
    const auto shown = m_map->displayedAnnotations();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->cluster().get(), root);
    EXPECT_EQ(shown[0]->type(), KQClusterAnnotation::clusterType);
    // The last of the free cluster annotations, standing at once where C stands.
    EXPECT_EQ(shown[0], clusters().back());
    EXPECT_THAT(shownAt(*shown[0]), NearPoint(pointOf(root->clusterCoordinate()), 0.01));
}

TEST_F(ClusterRegroupingTest, ZoomingInSplitsAClusterIntoPinsThatStartWhereItStood) {
    const auto p = clusters().back();
    const auto c = pointOf(root->clusterCoordinate());
    split();
    // The cluster annotation takes R; the last free single takes L; both start at C.
    const auto single = singles().back();
    EXPECT_EQ(holders(leaf), Pooled{single});
    EXPECT_EQ(holders(right), Pooled{p});
    EXPECT_THAT(shownAt(*single), NearPoint(c, 0.01));
    EXPECT_THAT(shownAt(*p), NearPoint(c, 0.01));

    m_clock.advance(KQClusterMapView::animationDuration / 2);
    const auto l = pointOf(leaf->clusterCoordinate());
    const auto r = pointOf(right->clusterCoordinate());
    EXPECT_LT(shownAt(*single).x, c.x);
    EXPECT_GT(shownAt(*single).x, l.x);
    EXPECT_GT(shownAt(*p).x, c.x);
    EXPECT_LT(shownAt(*p).x, r.x);

    endAnimation();
    EXPECT_THAT(shownAt(*single), NearPoint(l, 0.01));
    EXPECT_THAT(shownAt(*p), NearPoint(r, 0.01));
    EXPECT_EQ(m_map->displayedAnnotations().size(), 2u);
}

TEST_F(ClusterRegroupingTest, ZoomingOutMergesPinsOntoTheNodeAboveThem) {
    split();
    endAnimation();
    const auto s1 = holders(leaf).at(0);
    const auto p = holders(right).at(0);
    const auto l = pointOf(leaf->clusterCoordinate());
    const auto r = pointOf(right->clusterCoordinate());
    const auto c = pointOf(root->clusterCoordinate());

    m_delegate->clusters = 1;
    regionChange();
    // A free cluster annotation takes C where the single stood; the single is parked at once.
    EXPECT_TRUE(isParked(*s1));
    EXPECT_FALSE(m_map->viewForAnnotation(*s1));
    const auto onC = holders(root);
    ASSERT_EQ(onC.size(), 2u);
    const auto b = onC[0] == p ? onC[1] : onC[0];
    EXPECT_EQ(b->type(), KQClusterAnnotation::clusterType);
    EXPECT_FALSE(b->shouldBeRemovedAfterAnimation());
    EXPECT_TRUE(p->shouldBeRemovedAfterAnimation());
    EXPECT_THAT(shownAt(*b), NearPoint(l, 0.01));
    EXPECT_THAT(shownAt(*p), NearPoint(r, 0.01));

    m_clock.advance(KQClusterMapView::animationDuration / 2);
    EXPECT_GT(shownAt(*b).x, l.x);
    EXPECT_LT(shownAt(*p).x, r.x);

    // At the end the merged one is parked and its flag cleared: one pin on C.
    endAnimation();
    EXPECT_TRUE(isParked(*p));
    EXPECT_FALSE(p->shouldBeRemovedAfterAnimation());
    EXPECT_EQ(m_map->displayedAnnotations(), Pooled{b});
    EXPECT_THAT(shownAt(*b), NearPoint(c, 0.01));
}

TEST_F(ClusterRegroupingTest, RegionChangesDuringTheAnimationCauseOneRegroupingAtItsEnd) {
    m_delegate->clusterAnswers.insert(ClusterOp::clusterAnimationDidStopForMapView);
    split();
    const int regroupings = m_delegate->sent["numberOfClusters"];
    m_delegate->clusters = 1;
    for (int i = 0; i < 3; ++i) {
        regionChange();
        m_clock.advance(0.1);
    }
    // Each change is told to the delegate, none regroups while the animation runs.
    EXPECT_EQ(m_delegate->sent["clusterAnimationDidStop"], 4);
    EXPECT_EQ(m_delegate->sent["numberOfClusters"], regroupings);
    EXPECT_EQ(holders(root).size(), 0u);

    endAnimation();
    EXPECT_EQ(m_delegate->sent["numberOfClusters"], regroupings + 1);
    EXPECT_EQ(holders(root).size(), 2u); // merging
    // That regrouping does not count as one a region change started: the next change regroups.
    regionChange();
    EXPECT_EQ(m_delegate->sent["numberOfClusters"], regroupings + 2);
    endAnimation();
    EXPECT_EQ(holders(root).size(), 1u);
}

TEST_F(ClusterRegroupingTest, AShownNodeThatStaysShownKeepsItsPinInPlace) {
    split();
    endAnimation();
    const auto single = holders(leaf).at(0);
    const auto view = m_map->viewForAnnotation(*single);
    regionChange();
    EXPECT_EQ(holders(leaf), Pooled{single});
    EXPECT_EQ(m_map->viewForAnnotation(*single), view);
    EXPECT_EQ(view->presentationFrame(), view->frame());
}

TEST_F(ClusterMapViewTest, PinsThatPanOutOfViewAreParkedAndThoseThatPanInArePlacedAtOnce) {
    const location::Coordinate2D bergen{60.39, 5.32};
    show({at(59.90, 10.70, "o1"), at(59.92, 10.80, "o2"), at(60.38, 5.30, "b1"),
          at(60.40, 5.35, "b2")});
    auto titles = [&] {
        std::set<std::string> shown;
        for (const auto& annotation : m_map->displayedAnnotations()) {
            shown.insert(annotation->title().value_or("?"));
        }
        return shown;
    };
    EXPECT_EQ(titles(), (std::set<std::string>{"o1", "o2"}));
    m_map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(bergen, 30000, 30000), false);
    EXPECT_EQ(titles(), (std::set<std::string>{"b1", "b2"}));
    for (const auto& annotation : m_map->displayedAnnotations()) {
        auto view = m_map->viewForAnnotation(*annotation);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->presentationFrame(), view->frame()) << "placed without a move";
        EXPECT_THAT(shownAt(*annotation), NearPoint(pointOf(annotation->coordinate()), 0.01));
    }
}

TEST_F(ClusterMapViewTest, NeverMoreThanTheAskedNumberOfPinsOnEveryZoomAndPan) {
    std::mt19937 random{42};
    std::uniform_real_distribution<double> latitude{58.0, 70.0};
    std::uniform_real_distribution<double> longitude{5.0, 30.0};
    Annotations annotations;
    for (int i = 0; i < 400; ++i) {
        annotations.push_back(at(latitude(random), longitude(random)));
    }
    show(annotations);
    std::uniform_real_distribution<double> zoom{0.3, 3.0};
    std::uniform_real_distribution<double> shift{-150, 150};
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        if (step % 2 == 0) {
            m_map->zoomBy(zoom(random), {200, 150});
        } else {
            m_map->dragBy({shift(random), shift(random)});
            m_map->endDragging();
        }
        endAnimation();
        const auto shownNodes =
            m_map->rootMapCluster()->findChildrenInMapRect(16, m_map->visibleMapRect());
        std::set<const KQMapCluster*> held;
        for (const auto& annotation : m_map->displayedAnnotations()) {
            const auto node = annotation->cluster();
            ASSERT_TRUE(node);
            EXPECT_TRUE(held.insert(node.get()).second) << "two pins on one node";
            EXPECT_EQ(annotation->type() == KQClusterAnnotation::singleType,
                      node->annotation() != nullptr);
            EXPECT_EQ(annotation->coordinate(), node->clusterCoordinate());
        }
        EXPECT_LE(held.size(), 16u);
        EXPECT_EQ(held, (std::set<const KQMapCluster*>{shownNodes.begin(), shownNodes.end()}));
    }
}

// Region changes that land inside running animations, also inside the one that an animation
// end starts (which a region change does not wait for): once every animation has ended, each
// shown node has exactly one pin and no more pins stand than asked for.
TEST_F(ClusterMapViewTest, RegionChangesDuringAnimationsLeaveOnePinPerShownNode) {
    std::mt19937 random{11};
    std::uniform_real_distribution<double> latitude{58.0, 70.0};
    std::uniform_real_distribution<double> longitude{5.0, 30.0};
    Annotations annotations;
    for (int i = 0; i < 400; ++i) {
        annotations.push_back(at(latitude(random), longitude(random)));
    }
    show(annotations);
    const location::Coordinate2D middle{64.0, 17.5};
    std::uniform_real_distribution<double> delay{0.05, 0.3};
    std::uniform_real_distribution<double> zoom{0.5, 2.0};
    std::uniform_real_distribution<double> across{0.0, 400.0};
    std::uniform_real_distribution<double> down{0.0, 300.0};
    std::uniform_int_distribution<int> changes{2, 8};
    for (int session = 0; session < 300; ++session) {
        SCOPED_TRACE(session);
        m_map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(middle, 400000, 400000),
                                 false);
        for (int change = changes(random); change > 0; --change) {
            m_clock.advance(delay(random));
            m_map->zoomBy(zoom(random), {across(random), down(random)});
        }
        // An animation end may owe one more regrouping, whose animation then ends too.
        m_clock.advance(1.2);
        const auto shownNodes =
            m_map->rootMapCluster()->findChildrenInMapRect(16, m_map->visibleMapRect());
        std::multiset<const KQMapCluster*> held;
        for (const auto& annotation : m_map->displayedAnnotations()) {
            ASSERT_TRUE(annotation->cluster());
            held.insert(annotation->cluster().get());
        }
        EXPECT_LE(held.size(), 16u);
        EXPECT_EQ(held, (std::multiset<const KQMapCluster*>{shownNodes.begin(), shownNodes.end()}));
        if (HasFailure()) {
            break;
        }
    }
}

// One row whose coordinate has no place on the map hides none of the others from a view of the
// whole world: the pins count every other annotation, and none counts it.
TEST_F(ClusterMapViewTest, AnAnnotationWithoutAPlaceOnTheMapHidesNoOther) {
    std::mt19937 random{95};
    std::uniform_real_distribution<double> latitude{-60.0, 70.0};
    std::uniform_real_distribution<double> longitude{-180.0, 180.0};
    Annotations annotations;
    for (int i = 0; i < 1000; ++i) {
        annotations.push_back(at(latitude(random), longitude(random)));
    }
    const auto unplaceable = at(95.0, 0.0);
    annotations.insert(annotations.begin() + 500, unplaceable);
    show(annotations);
    m_map->setVisibleMapRectAnimated({{0, 0}, {mapkit::kWorldSize, mapkit::kWorldSize}}, false);
    endAnimation();
    std::int64_t counted = 0;
    for (const auto& annotation : m_map->displayedAnnotations()) {
        counted += annotation->cluster()->numberOfChildren();
    }
    EXPECT_EQ(counted, 1000);
    EXPECT_FALSE(m_map->clusterAnnotationForOriginalAnnotation(*unplaceable));
}

TEST_F(ClusterMapViewTest, PooledAnnotationsKeptPastTheirTreeHoldNoNode) {
    show(aroundOslo(40));
    const auto old = m_map->displayedAnnotations();
    ASSERT_FALSE(old.empty());
    show(aroundOslo(40, 11));
    for (const auto& annotation : old) {
        EXPECT_FALSE(annotation->cluster());
        EXPECT_FALSE(annotation->title());
        EXPECT_TRUE(annotation->originalAnnotations().empty());
        EXPECT_FALSE(m_map->viewForAnnotation(*annotation));
    }
}

TEST_F(ClusterMapViewTest, AViewLivesUntilItsBuildHasFinished) {
    auto map = KQClusterMapView::create(ui::makeRect(0, 0, 400, 300));
    std::weak_ptr<KQClusterMapView> weak = map;
    map->setAnnotations(aroundOslo(100));
    map.reset();
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(
        dispatch::mainQueue().runUntil([&] { return weak.expired(); }, std::chrono::seconds{10}));
}

TEST_F(ClusterMapViewTest, DisplayedAnnotationsLeaveOutEitherOffscreenValue) {
    m_delegate->clusters = 1;
    show({});
    const auto annotation = singles().at(0);
    struct Case {
        location::Coordinate2D coordinate;
        bool displayed;
    };
    const Case cases[] = {
        {{85.0, 10.0}, false}, {{60.0, 179.0}, false},      {{85.0, 179.0}, false},
        {{60.0, 10.0}, true},  {{84.9999, 179.0001}, true},
    };
    for (const auto& c : cases) {
        annotation->setCoordinate(c.coordinate);
        const auto displayed = m_map->displayedAnnotations();
        EXPECT_EQ(std::find(displayed.begin(), displayed.end(), annotation) != displayed.end(),
                  c.displayed)
            << c.coordinate.latitude << ", " << c.coordinate.longitude;
        EXPECT_EQ(
            KQClusterMapView::isOffscreenCoordinate(c.coordinate.latitude, c.coordinate.longitude),
            c.coordinate == KQClusterAnnotation::offscreenCoordinate);
    }
    EXPECT_FALSE(KQClusterMapView::isOffscreenCoordinate(NAN, 179.0));
}

TEST_F(ClusterMapViewTest, SelectingACallersAnnotationSelectsThePinThatHoldsIt) {
    const auto west = at(59.91, 10.62, "west");
    const auto east = at(59.91, 10.88, "east");
    const auto eastToo = at(59.915, 10.885, "east too");
    m_delegate->clusters = 2;
    show({west, east, eastToo});
    m_map->selectAnnotationAnimated(west, false);
    const auto westPin = m_map->clusterAnnotationForOriginalAnnotation(*west);
    ASSERT_TRUE(westPin);
    EXPECT_EQ(westPin->type(), KQClusterAnnotation::singleType);
    EXPECT_EQ(m_map->selectedAnnotations(),
              std::vector<std::shared_ptr<mapkit::Annotation>>{westPin});

    // One inside a cluster selects the cluster's pin; an equal copy selects nothing.
    m_map->selectAnnotationAnimated(eastToo, false);
    const auto eastPin = m_map->clusterAnnotationForOriginalAnnotation(*eastToo);
    ASSERT_TRUE(eastPin);
    EXPECT_EQ(eastPin->type(), KQClusterAnnotation::clusterType);
    EXPECT_EQ(m_map->selectedAnnotations(),
              std::vector<std::shared_ptr<mapkit::Annotation>>{eastPin});
    m_map->selectAnnotationAnimated(at(59.91, 10.62, "west"), false);
    EXPECT_EQ(m_map->selectedAnnotations(),
              std::vector<std::shared_ptr<mapkit::Annotation>>{eastPin});

    // A change of region deselects.
    regionChange();
    EXPECT_TRUE(m_map->selectedAnnotations().empty());
}

TEST_F(ClusterMapViewTest, ANewDelegateReplacesTheOldOneAndTheMapStillTalksToTheView) {
    show(aroundOslo(30));
    auto next = std::make_shared<RecordingClusterDelegate>();
    next->mapAnswers = {Op::regionDidChangeAnimated};
    m_delegate->mapAnswers.insert(Op::regionDidChangeAnimated);
    m_map->setDelegate(next);
    regionChange();
    EXPECT_EQ(next->sent["regionDidChange"], 1);
    EXPECT_EQ(m_delegate->sent["regionDidChange"], 0);
    EXPECT_FALSE(m_map->displayedAnnotations().empty()); // the view still regrouped
}

} // namespace
