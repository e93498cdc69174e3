#pragma once

#include "map/KQClusterMapView.h"
#include "platform/dispatch/Queue.h"
#include "platform/ui/Window.h"
#include "tests/map/ClusterTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"

#include <chrono>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cluster_test {

using Op = mapkit::MapViewDelegate::Op;
using ClusterOp = KQClusterMapViewDelegate::ClusterOp;
using Pooled = std::vector<std::shared_ptr<KQClusterAnnotation>>;

// A secondary delegate that answers what it is told to and writes down what it is sent.
class RecordingClusterDelegate final : public KQClusterMapViewDelegate {
public:
    bool responds(Op op) const override { return mapAnswers.contains(op); }
    bool responds(ClusterOp op) const override { return clusterAnswers.contains(op); }

    std::int64_t numberOfClustersInMapView(KQClusterMapView&) override {
        ++sent["numberOfClusters"];
        return clusters;
    }
    std::string clusterTitleForMapView(KQClusterMapView&) override {
        ++sent["clusterTitle"];
        return "%d together";
    }
    bool shouldShowSubtitleForClusterAnnotationsInMapView(KQClusterMapView&) override {
        ++sent["showSubtitle"];
        return false;
    }
    double clusterDiscriminationPowerForMapView(KQClusterMapView&) override {
        ++sent["gamma"];
        return 1.0;
    }
    void clusterAnimationDidStopForMapView(KQClusterMapView&) override {
        ++sent["clusterAnimationDidStop"];
    }
    void mapViewDidFinishClustering(KQClusterMapView&) override { ++sent["didFinishClustering"]; }
    std::shared_ptr<mapkit::AnnotationView>
    mapViewViewForAnnotation(mapkit::MapView& map,
                             const std::shared_ptr<mapkit::Annotation>& annotation) override {
        viewForAnnotation.push_back(annotation);
        return view(map, "single");
    }
    std::shared_ptr<mapkit::AnnotationView> mapViewViewForClusterAnnotation(
        mapkit::MapView& map, const std::shared_ptr<mapkit::Annotation>& annotation) override {
        viewForClusterAnnotation.push_back(annotation);
        return view(map, "cluster");
    }
    void mapViewRegionWillChangeAnimated(mapkit::MapView&, bool) override {
        ++sent["regionWillChange"];
    }
    void mapViewRegionDidChangeAnimated(mapkit::MapView&, bool) override {
        ++sent["regionDidChange"];
    }
    void mapViewDidSelectAnnotationView(mapkit::MapView&,
                                        const std::shared_ptr<mapkit::AnnotationView>&) override {
        ++sent["didSelect"];
    }
    void mapViewDidDeselectAnnotationView(mapkit::MapView&,
                                          const std::shared_ptr<mapkit::AnnotationView>&) override {
        ++sent["didDeselect"];
    }

    std::set<Op> mapAnswers;
    std::set<ClusterOp> clusterAnswers;
    std::int64_t clusters{16};
    std::map<std::string, int> sent;
    std::vector<std::shared_ptr<mapkit::Annotation>> viewForAnnotation;
    std::vector<std::shared_ptr<mapkit::Annotation>> viewForClusterAnnotation;

private:
    static std::shared_ptr<mapkit::AnnotationView> view(mapkit::MapView& map,
                                                        const std::string& identifier) {
        auto view = map.dequeueReusableAnnotationViewWithIdentifier(identifier);
        if (!view) {
            view = mapkit::AnnotationView::create(nullptr, identifier);
            view->setFrame(ui::makeRect(0, 0, 20, 20));
        }
        view->setCanShowCallout(true);
        return view;
    }
};

// A 400 x 300 clustering map on a window, over 30 km around Oslo, with a delegate that answers
// the number of clusters and both view questions.
class ClusterMapViewTest : public testing::Test {
protected:
    static constexpr location::Coordinate2D oslo{59.91, 10.75};

    ClusterMapViewTest() {
        m_delegate->mapAnswers = {Op::viewForAnnotation};
        m_delegate->clusterAnswers = {ClusterOp::numberOfClustersInMapView,
                                      ClusterOp::mapViewViewForClusterAnnotation};
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        m_root->view()->addSubview(m_map);
        m_map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(oslo, 30000, 30000),
                                 false);
        m_clock.advance(1); // the regrouping of the first region change ends
        m_map->setDelegate(m_delegate);
    }

    // Sets the annotations and lets the build finish and its regrouping run.
    void show(const Annotations& annotations) {
        m_map->setAnnotations(annotations);
        waitForBuild();
    }
    void waitForBuild() {
        ASSERT_TRUE(dispatch::mainQueue().runUntil([&] { return !m_map->isSettingAnnotations(); },
                                                   std::chrono::seconds{10}))
            << "the cluster tree was not built";
    }
    // A change of region that regroups: a drag that ends where it began.
    void regionChange() {
        m_map->dragBy({0, 0});
        m_map->endDragging();
    }
    void endAnimation() { m_clock.advance(KQClusterMapView::animationDuration + 0.1); }

    // The map's pooled annotations, in the map's order: the single pool, then the cluster pool.
    Pooled pooled() const {
        Pooled all;
        for (const auto& annotation : m_map->annotations()) {
            if (auto clusterAnnotation =
                    std::dynamic_pointer_cast<KQClusterAnnotation>(annotation)) {
                all.push_back(clusterAnnotation);
            }
        }
        return all;
    }
    Pooled singles() const { return ofType(KQClusterAnnotation::singleType); }
    Pooled clusters() const { return ofType(KQClusterAnnotation::clusterType); }
    Pooled ofType(std::int32_t type) const {
        Pooled kind;
        for (const auto& annotation : pooled()) {
            if (annotation->type() == type) {
                kind.push_back(annotation);
            }
        }
        return kind;
    }
    // The pooled annotations that hold the node.
    Pooled holders(const KQMapCluster* node) const {
        Pooled found;
        for (const auto& annotation : pooled()) {
            if (annotation->cluster().get() == node) {
                found.push_back(annotation);
            }
        }
        return found;
    }

    ui::Point pointOf(location::Coordinate2D coordinate) const {
        return m_map->pointForMapPoint(mapkit::mapPointForCoordinate(coordinate));
    }
    // Where the annotation's view stands on screen now.
    ui::Point shownAt(const KQClusterAnnotation& annotation) const {
        auto view = m_map->viewForAnnotation(annotation);
        if (!view) {
            ADD_FAILURE() << "the annotation has no view";
            return {};
        }
        const auto frame = m_map->presentationFrameOfView(*view);
        return {frame.midX(), frame.midY()};
    }
    static bool isParked(const KQClusterAnnotation& annotation) {
        return !annotation.cluster() &&
               annotation.coordinate() == KQClusterAnnotation::offscreenCoordinate;
    }

    testsupport::FakeClock m_clock;
    testsupport::ScopedDevice m_device;
    std::shared_ptr<ui::Window> m_window{ui::Window::create(ui::makeRect(0, 0, 400, 300))};
    std::shared_ptr<ui::ViewController> m_root{ui::ViewController::create()};
    std::shared_ptr<KQClusterMapView> m_map{KQClusterMapView::create(ui::makeRect(0, 0, 400, 300))};
    std::shared_ptr<RecordingClusterDelegate> m_delegate{
        std::make_shared<RecordingClusterDelegate>()};
};

MATCHER_P2(NearPoint, point, tolerance, "") {
    return std::abs(arg.x - point.x) <= tolerance && std::abs(arg.y - point.y) <= tolerance;
}

} // namespace cluster_test
