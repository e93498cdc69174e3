#include "ClusterTestSupport.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace cluster_test;
using mapkit::MapPoint;

// An annotation that can be moved after its tree was built.
class MovingAnnotation final : public mapkit::Annotation {
public:
    explicit MovingAnnotation(location::Coordinate2D coordinate) : m_coordinate{coordinate} {}
    location::Coordinate2D coordinate() const override { return m_coordinate; }
    void moveTo(location::Coordinate2D coordinate) { m_coordinate = coordinate; }

private:
    location::Coordinate2D m_coordinate;
};

std::vector<KQMapPointAnnotation> pointsOf(const Annotations& annotations) {
    std::vector<KQMapPointAnnotation> points;
    for (const auto& annotation : annotations)
        points.push_back(KQMapPointAnnotation::initWithAnnotation(annotation));
    return points;
}

TEST(KQMapClusterTree, EmptyListGivesAnEmptyRoot) {
    const auto root = buildTree({});
    EXPECT_FALSE(mapkit::isValidCoordinate(root->clusterCoordinate()));
    EXPECT_EQ(root->clusterCoordinate(), mapkit::kInvalidCoordinate);
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(root->annotation(), nullptr);
    EXPECT_EQ(root->numberOfChildren(), 1);
    EXPECT_TRUE(root->originalAnnotations().empty());
    EXPECT_EQ(root->depth(), 0);
    EXPECT_EQ(root->title(), "1 elements");
    EXPECT_EQ(root->subtitle(), "zoomToReveal");
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(root->mapRect(), (mapkit::MapRect{{infinity, infinity}, {0.0, 0.0}}));
}

TEST(KQMapClusterTree, OneAnnotationGivesALeafWithTheAnnotationsOwnCoordinateAndTexts) {
    const auto annotation = std::make_shared<TestAnnotation>(
        location::Coordinate2D{59.123456789, 10.987654321}, "Tryvann", "range: 60 km");
    const auto root = buildTree({annotation});
    ASSERT_NE(root->annotation(), nullptr);
    EXPECT_EQ(root->annotation()->annotation(), annotation);
    EXPECT_EQ(root->clusterCoordinate(), annotation->coordinate());
    EXPECT_TRUE(root->children().empty());
    EXPECT_EQ(root->numberOfChildren(), 1);
    EXPECT_EQ(root->title(), "Tryvann");
    EXPECT_EQ(root->description(), "Tryvann");
    EXPECT_EQ(root->subtitle(), "range: 60 km");
    EXPECT_EQ(root->originalAnnotations(), Annotations{annotation});

    const auto silent = buildTree({at(60.0, 10.0)});
    EXPECT_EQ(silent->title(), std::nullopt);
    EXPECT_EQ(silent->subtitle(), std::nullopt);
}

TEST(KQMapClusterTree, ALeafKeepsThePlaceItWasMadeWithWhenItsAnnotationMoves) {
    const location::Coordinate2D oslo{59.91, 10.75};
    const location::Coordinate2D bergen{60.39, 5.32};
    const auto alone = std::make_shared<MovingAnnotation>(oslo);
    const auto lone = buildTree({alone});
    const auto paired = std::make_shared<MovingAnnotation>(oslo);
    const auto pair = buildTree({paired, at(61.0, 10.75)});
    alone->moveTo(bergen);
    paired->moveTo(bergen);
    EXPECT_EQ(lone->clusterCoordinate(), oslo);
    const auto children = pair->children();
    ASSERT_EQ(children.size(), 2u);
    const KQMapCluster* leaf =
        children[0]->annotation()->annotation() == paired ? children[0] : children[1];
    EXPECT_EQ(leaf->clusterCoordinate(), oslo);
}

TEST(KQMapClusterTree, TwoAnnotationsSplitAlongTheirAxisAroundTheirMidpoint) {
    // Offsets (0, 0) and (10, 20): the principal axis is (100, 150), on which the second point
    // projects positively, so it goes left.
    const Annotations a = atExactOffsets({{0, 0}, {10, 20}});
    const auto root = buildTree(a);
    const auto children = root->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(under(children[0]), Annotations{a[1]});
    EXPECT_EQ(under(children[1]), Annotations{a[0]});
    EXPECT_EQ(root->annotation(), nullptr);
    EXPECT_EQ(root->numberOfChildren(), 2);

    const MapPoint p = mapkit::mapPointForCoordinate(a[0]->coordinate());
    const MapPoint q = mapkit::mapPointForCoordinate(a[1]->coordinate());
    EXPECT_EQ(root->clusterCoordinate(),
              mapkit::coordinateForMapPoint({(p.x + q.x) / 2, (p.y + q.y) / 2}));
    EXPECT_EQ(root->mapRect(), (mapkit::MapRect{p, {q.x - p.x, q.y - p.y}}));
    EXPECT_EQ(children[0]->mapRect(), (mapkit::MapRect{q, {0.0, 0.0}}));
}

TEST(KQMapClusterTree, PointsOnOneLineOrSpotSplitIntoHalvesByListOrder) {
    struct Case {
        const char* what;
        Annotations annotations;
    };
    const Case cases[] = {
        {"same longitude, north first", {at(60.0, 10.0), at(61.0, 10.0)}},
        {"same longitude, south first", {at(61.0, 10.0), at(60.0, 10.0)}},
        {"same latitude", {at(60.0, 11.0), at(60.0, 10.0)}},
        {"one spot", {at(60.0, 10.0), at(60.0, 10.0)}},
    };
    for (const Case& c : cases) {
        const auto root = buildTree(c.annotations);
        const auto children = root->children();
        ASSERT_EQ(children.size(), 2u) << c.what;
        EXPECT_EQ(under(children[0]), Annotations{c.annotations[0]}) << c.what;
        EXPECT_EQ(under(children[1]), Annotations{c.annotations[1]}) << c.what;
    }
}

TEST(KQMapClusterTree, ThreeOnOneSpotPutTheLargerHalfRight) {
    const Annotations a = {at(60.0, 10.0), at(60.0, 10.0), at(60.0, 10.0)};
    const auto root = buildTree(a);
    const auto top = root->children();
    ASSERT_EQ(top.size(), 2u);
    ASSERT_NE(top[0]->annotation(), nullptr);
    EXPECT_EQ(top[0]->annotation()->annotation(), a[0]);
    EXPECT_EQ(top[0]->depth(), 1);
    const auto below = top[1]->children();
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(under(below[0]), Annotations{a[1]});
    EXPECT_EQ(under(below[1]), Annotations{a[2]});
    EXPECT_EQ(below[0]->depth(), 2);
    EXPECT_EQ(below[1]->depth(), 2);
    EXPECT_EQ(root->clusterCoordinate().latitude, top[1]->clusterCoordinate().latitude);
}

TEST(KQMapClusterTree, PointWithProjectionZeroGoesRight) {
    // The middle point lies on the mean, so its projection is exactly 0.
    const Annotations a = atExactOffsets({{-4, -4}, {0, 0}, {4, 4}});
    const auto root = buildTree(a);
    const auto children = root->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(under(children[0]), Annotations{a[2]});
    EXPECT_THAT(under(children[1]), testing::UnorderedElementsAre(a[0], a[1]));
}

TEST(KQMapClusterTree, DirectionUsesTheEigenvectorOnlyAboveTheCovarianceThreshold) {
    // 10,000 points, most on the mean; Sxx = 10 > Syy, and Sxy / n is 1e-4 exactly or 2e-4.
    // Along the map axis (1, 0) the point straight below the mean projects to 0 and goes right;
    // along the eigenvector, which leans towards +y, it goes left.
    struct Case {
        double sxy;
        bool belowGoesLeft;
    };
    for (const Case c : {Case{1.0, false}, Case{2.0, true}}) {
        std::vector<MapPoint> offsets = {{1, c.sxy}, {-1, 0}, {0, -c.sxy}, {2, 0},
                                         {-2, 0},    {0, 1},  {0, -1}};
        offsets.resize(10'000, MapPoint{0, 0});
        const Annotations a = atExactOffsets(offsets);
        const auto root = buildTree(a);
        const auto children = root->children();
        ASSERT_EQ(children.size(), 2u);
        const Annotations left = under(children[0]);
        const bool belowLeft = std::find(left.begin(), left.end(), a[5]) != left.end();
        EXPECT_EQ(belowLeft, c.belowGoesLeft) << "Sxy " << c.sxy;
        EXPECT_EQ(left.front(), a[0]);
    }
}

TEST(KQMapClusterTree, TiltedElongatedSetSplitsAlongItsPrincipalAxis) {
    // Long along a line through the first two points, thin across it. On the principal axis
    // the third point projects positively and goes left with the first; on the mirror image of
    // the axis about the diagonal, the fourth would go left instead.
    const Annotations a = atExactOffsets({{9, 5}, {-9, -5}, {3, -4}, {-3, 4}});
    const auto root = buildTree(a);
    const auto children = root->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_THAT(under(children[0]), testing::UnorderedElementsAre(a[0], a[2]));
    EXPECT_THAT(under(children[1]), testing::UnorderedElementsAre(a[1], a[3]));
}

TEST(KQMapClusterTree, SpreadOfExactlyTheThresholdSplitsByProjection) {
    // 10,000 points, most on the mean. Across one axis four points lie half a unit off, so that
    // axis's sum is 1 and its share per point exactly 1e-4: not below the threshold, so the
    // points split by their projection and not into halves. Along the other axis two points
    // lie ten units off; the one on the positive side goes left alone.
    struct Case {
        const char* what;
        bool thinInX;
    };
    for (const Case c : {Case{"thin in x", true}, Case{"thin in y", false}}) {
        std::vector<MapPoint> offsets = {{0.5, 0},  {-0.5, 0}, {0.5, 0},
                                         {-0.5, 0}, {0, -10},  {0, 10}};
        if (!c.thinInX) {
            for (MapPoint& offset : offsets)
                offset = {offset.y, offset.x};
        }
        offsets.resize(10'000, MapPoint{0, 0});
        const Annotations a = atExactOffsets(offsets);
        const auto root = buildTree(a);
        const auto children = root->children();
        ASSERT_EQ(children.size(), 2u) << c.what;
        EXPECT_EQ(under(children[0]), Annotations{a[5]}) << c.what;
        EXPECT_EQ(children[1]->numberOfChildren(), 9'999) << c.what;
    }
}

TEST(KQMapClusterTree, ASplitThatLeavesASideEmptyTakesHalves) {
    // A point without a place on the map, given to a node directly, makes every projection
    // NaN, and NaN is not positive: all points would go right. The halves keep the tree whole.
    const Annotations a = {at(60.0, 10.0), at(61.0, 11.0), at(95.0, 10.0)};
    const auto node =
        KQMapCluster::initWithAnnotationsAtDepthInMapRectGammaClusterTitleShowSubtitle(
            pointsOf(a), 0, {{0, 0}, {1, 1}}, 1.0, "%d", true);
    const auto children = node->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(under(children[0]), Annotations{a[0]});
    EXPECT_EQ(under(children[1]), (Annotations{a[1], a[2]}));
    EXPECT_EQ(children[1]->children().size(), 2u);
}

TEST(KQMapClusterTree, AnnotationsWithoutAPlaceOnTheMapAreLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Annotations good = {at(70.37, 31.11, "Vardø"), at(69.73, 30.05, "Kirkenes"),
                              at(78.22, 15.65, "Longyearbyen"), at(59.91, 10.75, "Oslo")};
    for (const location::Coordinate2D bad : {location::Coordinate2D{95.0, 0.0},
                                             {-90.5, 10.0},
                                             {60.0, 180.5},
                                             {60.0, -200.0},
                                             {nan, 10.0},
                                             {60.0, nan}}) {
        SCOPED_TRACE(testing::Message() << bad.latitude << " " << bad.longitude);
        Annotations all = good;
        all.insert(all.begin() + 1, std::make_shared<TestAnnotation>(bad));
        const auto root = buildTree(all);
        const auto clean = buildTree(good);
        EXPECT_EQ(root->numberOfChildren(), 4);
        EXPECT_EQ(root->originalAnnotations(), clean->originalAnnotations());
        EXPECT_EQ(root->clusterCoordinate(), clean->clusterCoordinate());
        EXPECT_EQ(root->mapRect(), clean->mapRect());
        EXPECT_FALSE(root->isRootClusterForAnnotation(all[1].get()));
    }
    // Nothing but such annotations: the empty root.
    const auto none = buildTree({at(95.0, 0.0)});
    EXPECT_TRUE(none->originalAnnotations().empty());
    EXPECT_EQ(none->clusterCoordinate(), mapkit::kInvalidCoordinate);
}

TEST(KQMapClusterTree, SquareCornersSplitByTheirMapY) {
    // y grows southward: the two lower corners go left, each side in list order.
    const MapPoint topLeft{0, 0};
    const MapPoint topRight{8, 0};
    const MapPoint bottomLeft{0, 8};
    const MapPoint bottomRight{8, 8};
    struct Case {
        std::vector<MapPoint> corners;
        std::vector<int> left;
        std::vector<int> right;
    };
    const Case cases[] = {
        {{topLeft, topRight, bottomLeft, bottomRight}, {2, 3}, {0, 1}},
        {{bottomRight, topLeft, bottomLeft, topRight}, {0, 2}, {1, 3}},
    };
    for (const Case& c : cases) {
        const Annotations a = atExactOffsets(c.corners);
        const auto root = buildTree(a);
        const auto children = root->children();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(under(children[0]), (Annotations{a[c.left[0]], a[c.left[1]]}));
        EXPECT_EQ(under(children[1]), (Annotations{a[c.right[0]], a[c.right[1]]}));
    }
}

TEST(KQMapClusterTree, GammaWithAllPointsOnOneSpotCentresOnTheMean) {
    for (const double gamma : {0.5, 2.0, 7.0}) {
        const Annotations a = atExactOffsets({{0, 0}, {0, 0}, {0, 0}, {0, 0}});
        const auto root = buildTree(a, gamma);
        EXPECT_EQ(root->clusterCoordinate(),
                  mapkit::coordinateForMapPoint(mapkit::mapPointForCoordinate(a[0]->coordinate())))
            << gamma;
        EXPECT_EQ(root->numberOfChildren(), 4);
    }
}

TEST(KQMapClusterTree, GammaWeightsTheCentreTowardsFarOrNearPoints) {
    // Three points on a diagonal, one far out: gamma above 1 pulls the centre towards it,
    // below 1 towards the near two.
    const Annotations a = atExactOffsets({{0, 0}, {100, 100}, {10'000, 10'000}});
    const double meanX = mapkit::mapPointForCoordinate(a[0]->coordinate()).x + 10'100.0 / 3.0;
    const auto centreX = [&a](double gamma) {
        return mapkit::mapPointForCoordinate(buildTree(a, gamma)->clusterCoordinate()).x;
    };
    EXPECT_NEAR(centreX(1.0), meanX, 1e-3);
    EXPECT_GT(centreX(3.0), meanX + 1000.0);
    EXPECT_LT(centreX(0.5), meanX - 500.0);
}

TEST(KQMapClusterTree, GammaBelowOneWithAPointOnTheMeanGivesAFiniteCentre) {
    // The middle point's weight is infinite: the centre is that point, and the tree is whole.
    const Annotations a = atExactOffsets({{-40, -40}, {0, 0}, {40, 40}});
    const auto root = buildTree(a, 0.5);
    const location::Coordinate2D centre = root->clusterCoordinate();
    EXPECT_TRUE(std::isfinite(centre.latitude) && std::isfinite(centre.longitude));
    EXPECT_EQ(mapkit::mapPointForCoordinate(centre),
              mapkit::mapPointForCoordinate(a[1]->coordinate()));
    EXPECT_EQ(root->numberOfChildren(), 3);
    EXPECT_EQ(root->children().size(), 2u);
}

TEST(KQMapClusterTree, AncestryFollowsTheTreeAndIdentity) {
    const Annotations a = {at(60.0, 10.0), at(60.1, 10.0), at(60.2, 10.0), at(60.3, 10.0)};
    const auto root = buildTree(a);
    const auto top = root->children();
    const auto left = top[0]->children();
    const auto right = top[1]->children();
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(right.size(), 2u);

    EXPECT_FALSE(root->isAncestorOf(root.get()));
    EXPECT_FALSE(top[0]->isAncestorOf(top[1]));
    EXPECT_FALSE(top[0]->isAncestorOf(right[0]));
    EXPECT_FALSE(left[0]->isAncestorOf(top[0]));
    EXPECT_FALSE(left[0]->isAncestorOf(left[1]));
    EXPECT_FALSE(top[0]->isAncestorOf(root.get()));
    EXPECT_FALSE(root->isAncestorOf(nullptr));
    for (const KQMapCluster* node : {top[0], top[1], left[0], left[1], right[0], right[1]})
        EXPECT_TRUE(root->isAncestorOf(node));
    EXPECT_TRUE(top[0]->isAncestorOf(left[1]));
    EXPECT_TRUE(top[1]->isAncestorOf(right[0]));

    // The same shape over equal points in another tree shares no ancestry with this one.
    const auto other = buildTree(a);
    EXPECT_FALSE(root->isAncestorOf(other->children()[0]));
    EXPECT_FALSE(other->isAncestorOf(left[0]));
}

TEST(KQMapClusterTree, RootClusterForAnnotationComparesIdentity) {
    const Annotations a = {at(60.0, 10.0, "A"), at(60.1, 10.0, "B"), at(60.2, 10.0, "C")};
    const auto root = buildTree(a);
    const auto equalButDistinct = at(60.0, 10.0, "A");
    EXPECT_TRUE(root->isRootClusterForAnnotation(a[0].get()));
    EXPECT_TRUE(root->isRootClusterForAnnotation(a[2].get()));
    EXPECT_FALSE(root->isRootClusterForAnnotation(equalButDistinct.get()));

    const auto top = root->children();
    EXPECT_TRUE(top[0]->isRootClusterForAnnotation(a[0].get()));
    EXPECT_FALSE(top[0]->isRootClusterForAnnotation(a[1].get()));
    EXPECT_TRUE(top[1]->isRootClusterForAnnotation(a[1].get()));
    EXPECT_FALSE(buildTree({})->isRootClusterForAnnotation(a[0].get()));
}

TEST(KQMapClusterTree, ClusterTextsComeFromTheFormatAndTheLocalizer) {
    const Annotations a = {at(60.0, 10.0, "A"), at(60.1, 10.0, "B"), at(60.2, 10.0, "C")};
    const auto localised = buildTree(a, 1.0, true, [](const std::string& key) {
        return key == "zoomToReveal" ? std::string{"Zoom inn"} : key;
    });
    EXPECT_EQ(localised->title(), "3 elements");
    EXPECT_EQ(localised->description(), "3 elements");
    EXPECT_EQ(localised->subtitle(), "Zoom inn");
    EXPECT_EQ(localised->children()[1]->title(), "2 elements");
    EXPECT_EQ(localised->children()[0]->subtitle(), std::nullopt);

    const auto quiet = buildTree(a, 1.0, false);
    EXPECT_EQ(quiet->subtitle(), std::nullopt);
    EXPECT_FALSE(quiet->showSubtitle());
    EXPECT_TRUE(localised->showSubtitle());
}

TEST(KQMapClusterTree, TitleFormatIsFilledSafely) {
    struct Case {
        const char* format;
        const char* title;
    };
    const Case cases[] = {
        {"%d elements", "3 elements"},
        {"numberOfElements", "numberOfElements"},
        {"%ld sendere", "3 sendere"},
        {"100%% of %i", "100% of 3"},
        {"%3d|", "  3|"},
        {"%s and %d, %d", "%s and 3, %d"},
        {"%@ %", "%@ %"},
    };
    const Annotations a = {at(60.0, 10.0), at(60.1, 10.0), at(60.2, 10.0)};
    for (const Case& c : cases) {
        std::vector<KQMapPointAnnotation> points;
        for (const auto& annotation : a)
            points.push_back(KQMapPointAnnotation::initWithAnnotation(annotation));
        const auto root = KQMapCluster::rootClusterForAnnotationsGammaClusterTitleShowSubtitle(
            std::move(points), 1.0, c.format, true);
        EXPECT_EQ(root->title(), c.title) << c.format;
    }
}

TEST(KQMapClusterTree, SubtreeInitialiserKeepsTheGivenDepthAndRectangle) {
    const Annotations a = {at(60.0, 10.0), at(60.1, 10.0)};
    std::vector<KQMapPointAnnotation> points;
    for (const auto& annotation : a)
        points.push_back(KQMapPointAnnotation::initWithAnnotation(annotation));
    const mapkit::MapRect given{{1.0, 2.0}, {3.0, 4.0}};
    const auto node =
        KQMapCluster::initWithAnnotationsAtDepthInMapRectGammaClusterTitleShowSubtitle(
            std::move(points), 5, given, 1.0, "%d", true);
    EXPECT_EQ(node->depth(), 5);
    EXPECT_EQ(node->mapRect(), given);
    EXPECT_EQ(node->children()[0]->depth(), 6);
}

} // namespace
