#pragma once

#include "map/KQClusterAnnotation.h"
#include "map/KQClusterMapViewDelegate.h"
#include "map/KQMapCluster.h"
#include "platform/mapkit/MapView.h"
#include "platform/ui/ViewAnimation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A map that shows the annotations given to it as at most N pins (N from the delegate, 32 by
// default): it builds a cluster tree over them and, at every change of region, shows the nodes
// the tree selects for the visible rectangle through a fixed stock of pooled annotations, which
// split and merge with an animation. The caller's annotations never go on the map themselves.
//
// The view is its own map delegate. The delegate given to setDelegate becomes its secondary
// delegate: it answers the questions of KQClusterMapViewDelegate and hears every map-delegate
// message the view does not handle itself.
//
// The tree is built on the background queue from what the set was handed; replacing it,
// regrouping and everything else happen on the main thread. Main thread only.
class KQClusterMapView final : public mapkit::MapView,
                               private mapkit::MapViewDelegate,
                               private ui::AnimationDelegate {
public:
    static constexpr const char* animationID = "KQClusterMapViewAnimation";
    static constexpr double animationDuration = 0.5;

    static std::shared_ptr<KQClusterMapView> create(const ui::Rect& frame);
    ~KQClusterMapView() override;

    // Replaces what the map shows by clusters of these annotations, whose coordinates must not
    // change from here on. While a tree is being built, the list waits, in place of any list
    // that was waiting, until the build has finished.
    void setAnnotations(std::vector<std::shared_ptr<mapkit::Annotation>> annotations);
    // The pooled annotations that stand on the map: the single pool's, then the cluster pool's.
    std::vector<std::shared_ptr<KQClusterAnnotation>> displayedAnnotations() const;
    // The displayed pooled annotation whose node holds that very annotation, or null.
    std::shared_ptr<KQClusterAnnotation>
    clusterAnnotationForOriginalAnnotation(const mapkit::Annotation& annotation) const;

    // Selects the displayed pooled annotation that holds the caller's annotation.
    void selectAnnotationAnimated(const std::shared_ptr<mapkit::Annotation>& annotation,
                                  bool animated) override;
    void selectClusterAnnotationAnimated(const std::shared_ptr<KQClusterAnnotation>& annotation,
                                         bool animated);
    // Annotations reach the map only through setAnnotations.
    void addAnnotation(const std::shared_ptr<mapkit::Annotation>& /*annotation*/) override {}
    void addAnnotations(
        const std::vector<std::shared_ptr<mapkit::Annotation>>& /*annotations*/) override {}

    // The secondary delegate, not owned; the map's own delegate stays the view.
    void setDelegate(std::weak_ptr<mapkit::MapViewDelegate> delegate) override;

    // The current tree: none before the first build has finished and while one is under way.
    const std::shared_ptr<const KQMapCluster>& rootMapCluster() const { return m_rootMapCluster; }
    bool isSettingAnnotations() const { return m_isSettingAnnotations; }

    // Whether the place is offscreenCoordinate, both values exactly.
    static bool isOffscreenCoordinate(double latitude, double longitude);

private:
    using Pool = std::vector<std::shared_ptr<KQClusterAnnotation>>;

    explicit KQClusterMapView(const ui::Rect& frame) : mapkit::MapView{frame} {}

    std::shared_ptr<KQClusterMapView> self();
    // The view as its own map delegate.
    std::shared_ptr<mapkit::MapViewDelegate> asMapViewDelegate();
    std::shared_ptr<KQClusterMapViewDelegate> clusterDelegate() const;
    bool clusterDelegateResponds(KQClusterMapViewDelegate::ClusterOp op) const;
    std::int64_t numberOfClusters();

    // On the background queue, from nothing but what the set handed over.
    static void buildClusterTree(std::vector<std::shared_ptr<mapkit::Annotation>> annotations,
                                 std::shared_ptr<KQClusterMapView> view, std::string clusterTitle,
                                 double gamma, bool showSubtitle);
    void didBuildClusterTree(std::shared_ptr<const KQMapCluster> root);

    // The regrouping for a rectangle of the map.
    void clusterInMapRect(const mapkit::MapRect& rect);
    static bool annotationBelongsToClusters(const KQClusterAnnotation& annotation,
                                            const std::vector<const KQMapCluster*>& clusters);
    // A reference to a node of the current tree that lapses with the tree.
    std::shared_ptr<const KQMapCluster> node(const KQMapCluster* cluster) const {
        return std::shared_ptr<const KQMapCluster>(m_rootMapCluster, cluster);
    }

    // The map's messages.
    bool responds(Op op) const override;
    std::shared_ptr<mapkit::AnnotationView>
    mapViewViewForAnnotation(mapkit::MapView& mapView,
                             const std::shared_ptr<mapkit::Annotation>& annotation) override;
    void mapViewRegionWillChangeAnimated(mapkit::MapView& mapView, bool animated) override;
    void mapViewRegionDidChangeAnimated(mapkit::MapView& mapView, bool animated) override;
    void
    mapViewDidSelectAnnotationView(mapkit::MapView& mapView,
                                   const std::shared_ptr<mapkit::AnnotationView>& view) override;
    void
    mapViewDidDeselectAnnotationView(mapkit::MapView& mapView,
                                     const std::shared_ptr<mapkit::AnnotationView>& view) override;

    // The end of each regrouping animation.
    void animationDidStopFinishedContext(const std::string& animationID, bool finished,
                                         void* context) override;

    std::weak_ptr<mapkit::MapViewDelegate> m_secondaryDelegate;
    std::shared_ptr<const KQMapCluster> m_rootMapCluster;
    Pool m_singleAnnotationsPool;
    Pool m_clusterAnnotationsPool;
    bool m_isAnimatingClusters{false};
    bool m_shouldComputeClusters{false};
    bool m_isSettingAnnotations{false};
    std::optional<std::vector<std::shared_ptr<mapkit::Annotation>>> m_annotationsToBeSet;
};
