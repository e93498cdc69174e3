#include "map/KQClusterMapView.h"

#include "map/KQMapPointAnnotation.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"

#include <algorithm>

namespace {

using ClusterOp = KQClusterMapViewDelegate::ClusterOp;
using Annotations = std::vector<std::shared_ptr<mapkit::Annotation>>;

std::shared_ptr<KQClusterAnnotation>
takeLast(std::vector<std::shared_ptr<KQClusterAnnotation>>& list) {
    if (list.empty()) {
        return nullptr;
    }
    auto annotation = std::move(list.back());
    list.pop_back();
    return annotation;
}

bool isUserLocation(const mapkit::Annotation& annotation) {
    return dynamic_cast<const mapkit::UserLocation*>(&annotation) != nullptr;
}

// The map's annotation list, as pooled annotations.
std::vector<std::shared_ptr<KQClusterAnnotation>>
pooledAnnotationsOf(const Annotations& annotations) {
    std::vector<std::shared_ptr<KQClusterAnnotation>> pooled;
    pooled.reserve(annotations.size());
    for (const auto& annotation : annotations) {
        if (auto clusterAnnotation = std::dynamic_pointer_cast<KQClusterAnnotation>(annotation)) {
            pooled.push_back(std::move(clusterAnnotation));
        }
    }
    return pooled;
}

} // namespace

std::shared_ptr<KQClusterMapView> KQClusterMapView::create(const ui::Rect& frame) {
    std::shared_ptr<KQClusterMapView> view{new KQClusterMapView{frame}};
    // The view hears its own region changes, with or without a secondary delegate.
    view->MapView::setDelegate(view->asMapViewDelegate());
    return view;
}

KQClusterMapView::~KQClusterMapView() {
    m_clusterAnnotationsPool.clear();
    m_singleAnnotationsPool.clear();
    m_rootMapCluster.reset();
}

std::shared_ptr<KQClusterMapView> KQClusterMapView::self() {
    return std::static_pointer_cast<KQClusterMapView>(shared_from_this());
}

std::shared_ptr<mapkit::MapViewDelegate> KQClusterMapView::asMapViewDelegate() {
    auto view = self();
    return {view, static_cast<mapkit::MapViewDelegate*>(view.get())};
}

void KQClusterMapView::setDelegate(std::weak_ptr<mapkit::MapViewDelegate> delegate) {
    MapView::setDelegate({});
    m_secondaryDelegate = std::move(delegate);
    MapView::setDelegate(asMapViewDelegate());
}

std::shared_ptr<KQClusterMapViewDelegate> KQClusterMapView::clusterDelegate() const {
    return std::dynamic_pointer_cast<KQClusterMapViewDelegate>(m_secondaryDelegate.lock());
}

bool KQClusterMapView::clusterDelegateResponds(ClusterOp op) const {
    auto delegate = clusterDelegate();
    return delegate && delegate->responds(op);
}

std::int64_t KQClusterMapView::numberOfClusters() {
    auto delegate = clusterDelegate();
    const std::int64_t count = delegate && delegate->responds(ClusterOp::numberOfClustersInMapView)
                                   ? delegate->numberOfClustersInMapView(*this)
                                   : KQClusterMapViewDelegate::defaultNumberOfClusters;
    // A count: a negative answer shows nothing rather than sizing the pools by it.
    return std::max<std::int64_t>(count, 0);
}

// Setting the annotations

void KQClusterMapView::setAnnotations(Annotations annotations) {
    if (m_isSettingAnnotations) {
        m_annotationsToBeSet = std::move(annotations);
        return;
    }
    m_isSettingAnnotations = true;

    Annotations old;
    for (const auto& annotation : MapView::annotations()) {
        if (!isUserLocation(*annotation)) {
            old.push_back(annotation);
        }
    }
    MapView::removeAnnotations(old);

    const std::int64_t count = numberOfClusters();
    m_singleAnnotationsPool = {};
    m_clusterAnnotationsPool = {};
    m_singleAnnotationsPool.reserve(static_cast<std::size_t>(2 * count));
    m_clusterAnnotationsPool.reserve(static_cast<std::size_t>(2 * count));
    for (std::int64_t i = 0; i < 2 * count; ++i) {
        auto single = KQClusterAnnotation::init();
        single->setType(KQClusterAnnotation::singleType);
        m_singleAnnotationsPool.push_back(std::move(single));
        auto cluster = KQClusterAnnotation::init();
        cluster->setType(KQClusterAnnotation::clusterType);
        m_clusterAnnotationsPool.push_back(std::move(cluster));
    }
    Annotations pools{m_singleAnnotationsPool.begin(), m_singleAnnotationsPool.end()};
    pools.insert(pools.end(), m_clusterAnnotationsPool.begin(), m_clusterAnnotationsPool.end());
    MapView::addAnnotations(pools);

    auto delegate = clusterDelegate();
    const double gamma =
        delegate && delegate->responds(ClusterOp::clusterDiscriminationPowerForMapView)
            ? delegate->clusterDiscriminationPowerForMapView(*this)
            : KQClusterMapViewDelegate::defaultDiscriminationPower;
    std::string clusterTitle = delegate && delegate->responds(ClusterOp::clusterTitleForMapView)
                                   ? delegate->clusterTitleForMapView(*this)
                                   : KQClusterMapViewDelegate::defaultClusterTitle;
    const bool showSubtitle =
        delegate && delegate->responds(ClusterOp::shouldShowSubtitleForClusterAnnotationsInMapView)
            ? delegate->shouldShowSubtitleForClusterAnnotationsInMapView(*this)
            : KQClusterMapViewDelegate::defaultShowsSubtitle;

    // The old pool annotations have left the map: their tree may go.
    m_rootMapCluster.reset();

    dispatch::backgroundQueue()->async([annotations = std::move(annotations), view = self(),
                                        clusterTitle = std::move(clusterTitle), gamma,
                                        showSubtitle]() mutable {
        buildClusterTree(std::move(annotations), std::move(view), std::move(clusterTitle), gamma,
                         showSubtitle);
    });
}

// On the background queue: the tree over the caller's annotations, from nothing but what the
// set handed over. The view goes back to the main queue with the tree, so its last reference is
// never let go on this thread.
void KQClusterMapView::buildClusterTree(Annotations annotations,
                                        std::shared_ptr<KQClusterMapView> view,
                                        std::string clusterTitle, double gamma, bool showSubtitle) {
    std::vector<KQMapPointAnnotation> points;
    points.reserve(annotations.size());
    for (auto& annotation : annotations) {
        points.push_back(KQMapPointAnnotation::initWithAnnotation(std::move(annotation)));
    }
    annotations.clear();
    auto root = KQMapCluster::rootClusterForAnnotationsGammaClusterTitleShowSubtitle(
        std::move(points), gamma, std::move(clusterTitle), showSubtitle,
        [](const std::string& key) {
            return foundation::Bundle::mainBundle().localizedString(key);
        });
    dispatch::mainQueue().async([view = std::move(view), root = std::move(root)]() mutable {
        auto finishing = std::move(view);
        finishing->didBuildClusterTree(std::move(root));
    });
}

void KQClusterMapView::didBuildClusterTree(std::shared_ptr<const KQMapCluster> root) {
    m_rootMapCluster = std::move(root);
    clusterInMapRect(visibleMapRect());
    if (clusterDelegateResponds(ClusterOp::mapViewDidFinishClustering)) {
        clusterDelegate()->mapViewDidFinishClustering(*this);
    }
    m_isSettingAnnotations = false;
    if (m_annotationsToBeSet) {
        auto pending = std::move(*m_annotationsToBeSet);
        m_annotationsToBeSet.reset();
        setAnnotations(std::move(pending));
    }
}

// Lookups and selection

bool KQClusterMapView::isOffscreenCoordinate(double latitude, double longitude) {
    return latitude == KQClusterAnnotation::offscreenCoordinate.latitude &&
           longitude == KQClusterAnnotation::offscreenCoordinate.longitude;
}

std::vector<std::shared_ptr<KQClusterAnnotation>> KQClusterMapView::displayedAnnotations() const {
    std::vector<std::shared_ptr<KQClusterAnnotation>> displayed;
    for (const Pool* pool : {&m_singleAnnotationsPool, &m_clusterAnnotationsPool}) {
        for (const auto& annotation : *pool) {
            const auto coordinate = annotation->coordinate();
            if (coordinate.latitude != KQClusterAnnotation::offscreenCoordinate.latitude &&
                coordinate.longitude != KQClusterAnnotation::offscreenCoordinate.longitude) {
                displayed.push_back(annotation);
            }
        }
    }
    return displayed;
}

std::shared_ptr<KQClusterAnnotation> KQClusterMapView::clusterAnnotationForOriginalAnnotation(
    const mapkit::Annotation& annotation) const {
    for (const auto& displayed : displayedAnnotations()) {
        auto cluster = displayed->cluster();
        if (cluster && cluster->isRootClusterForAnnotation(&annotation)) {
            return displayed;
        }
    }
    return nullptr;
}

void KQClusterMapView::selectAnnotationAnimated(
    const std::shared_ptr<mapkit::Annotation>& annotation, bool animated) {
    if (!annotation) {
        return;
    }
    if (auto pooled = clusterAnnotationForOriginalAnnotation(*annotation)) {
        MapView::selectAnnotationAnimated(pooled, animated);
    }
}

void KQClusterMapView::selectClusterAnnotationAnimated(
    const std::shared_ptr<KQClusterAnnotation>& annotation, bool animated) {
    MapView::selectAnnotationAnimated(annotation, animated);
}

// The map's messages

bool KQClusterMapView::responds(Op op) const {
    switch (op) {
    case Op::viewForAnnotation:
    case Op::regionDidChangeAnimated:
    case Op::didSelectAnnotationView:
        return true;
    case Op::regionWillChangeAnimated:
    case Op::didDeselectAnnotationView:
        break;
    }
    // The rest is the secondary delegate's to answer.
    auto secondary = m_secondaryDelegate.lock();
    return secondary && secondary->responds(op);
}

std::shared_ptr<mapkit::AnnotationView>
KQClusterMapView::mapViewViewForAnnotation(mapkit::MapView&,
                                           const std::shared_ptr<mapkit::Annotation>& annotation) {
    auto secondary = m_secondaryDelegate.lock();
    const bool answersView = secondary && secondary->responds(Op::viewForAnnotation);
    auto viewFromSecondary = [&]() -> std::shared_ptr<mapkit::AnnotationView> {
        return answersView ? secondary->mapViewViewForAnnotation(*this, annotation) : nullptr;
    };
    if (isUserLocation(*annotation)) {
        return viewFromSecondary();
    }
    auto pooled = std::dynamic_pointer_cast<KQClusterAnnotation>(annotation);
    if (pooled && pooled->type() == KQClusterAnnotation::singleType) {
        return viewFromSecondary();
    }
    if (clusterDelegateResponds(ClusterOp::mapViewViewForClusterAnnotation)) {
        return clusterDelegate()->mapViewViewForClusterAnnotation(*this, annotation);
    }
    return viewFromSecondary();
}

void KQClusterMapView::mapViewRegionWillChangeAnimated(mapkit::MapView& mapView, bool animated) {
    if (auto secondary = m_secondaryDelegate.lock()) {
        secondary->mapViewRegionWillChangeAnimated(mapView, animated);
    }
}

void KQClusterMapView::mapViewRegionDidChangeAnimated(mapkit::MapView&, bool animated) {
    if (m_isAnimatingClusters) {
        m_shouldComputeClusters = true;
    } else {
        m_isAnimatingClusters = true;
        clusterInMapRect(visibleMapRect());
    }
    for (const auto& selected : selectedAnnotations()) {
        deselectAnnotationAnimated(selected, true);
    }
    auto secondary = m_secondaryDelegate.lock();
    if (secondary && secondary->responds(Op::regionDidChangeAnimated)) {
        secondary->mapViewRegionDidChangeAnimated(*this, animated);
    }
    if (clusterDelegateResponds(ClusterOp::clusterAnimationDidStopForMapView)) {
        clusterDelegate()->clusterAnimationDidStopForMapView(*this);
    }
}

void KQClusterMapView::mapViewDidSelectAnnotationView(
    mapkit::MapView& mapView, const std::shared_ptr<mapkit::AnnotationView>& view) {
    auto secondary = m_secondaryDelegate.lock();
    if (secondary && secondary->responds(Op::didSelectAnnotationView)) {
        secondary->mapViewDidSelectAnnotationView(mapView, view);
    }
}

void KQClusterMapView::mapViewDidDeselectAnnotationView(
    mapkit::MapView& mapView, const std::shared_ptr<mapkit::AnnotationView>& view) {
    if (auto secondary = m_secondaryDelegate.lock()) {
        secondary->mapViewDidDeselectAnnotationView(mapView, view);
    }
}

// Regrouping

bool KQClusterMapView::annotationBelongsToClusters(
    const KQClusterAnnotation& annotation, const std::vector<const KQMapCluster*>& clusters) {
    auto held = annotation.cluster();
    if (!held) {
        return false;
    }
    return std::any_of(clusters.begin(), clusters.end(), [&](const KQMapCluster* cluster) {
        return cluster == held.get() || cluster->isAncestorOf(held.get());
    });
}

void KQClusterMapView::clusterInMapRect(const mapkit::MapRect& rect) {
    // Select.
    std::vector<const KQMapCluster*> shown;
    const std::int64_t count = numberOfClusters();
    if (m_rootMapCluster) {
        shown = m_rootMapCluster->findChildrenInMapRect(count, rect);
    }

    // Sort the pool.
    Pool singleDivide;
    Pool clusterDivide;
    Pool freeSingle;
    Pool freeCluster;
    for (const Pool* pool : {&m_singleAnnotationsPool, &m_clusterAnnotationsPool}) {
        for (const auto& annotation : *pool) {
            // Merged into a node that another annotation holds, and waiting for the end of an
            // animation still running: it is on its way out. Parked now, it neither divides
            // that node a second time nor takes part in a converge beside its holder.
            if (annotation->shouldBeRemovedAfterAnimation()) {
                annotation->setShouldBeRemovedAfterAnimation(false);
                annotation->reset();
                (annotation->type() == KQClusterAnnotation::singleType ? freeSingle : freeCluster)
                    .push_back(annotation);
                continue;
            }
            if (auto held = annotation->cluster()) {
                const auto below =
                    std::find_if(shown.begin(), shown.end(), [&](const KQMapCluster* cluster) {
                        return held->isAncestorOf(cluster);
                    });
                if (below != shown.end()) {
                    ((*below)->annotation() ? singleDivide : clusterDivide).push_back(annotation);
                    continue;
                }
            }
            if (annotationBelongsToClusters(*annotation, shown)) {
                continue;
            }
            (annotation->type() == KQClusterAnnotation::singleType ? freeSingle : freeCluster)
                .push_back(annotation);
        }
    }

    // Divide: the nodes below a shown cluster start where it stood.
    for (const Pool* divide : {&singleDivide, &clusterDivide}) {
        for (const auto& annotation : *divide) {
            const auto start = annotation->coordinate();
            const auto held = annotation->cluster();
            bool first = true;
            for (const KQMapCluster* cluster : shown) {
                if (!held || !held->isAncestorOf(cluster)) {
                    continue;
                }
                if (first) {
                    first = false;
                    annotation->setCluster(node(cluster));
                    if (cluster->annotation()) {
                        if (auto single = takeLast(freeSingle)) {
                            single->setCluster(node(cluster));
                            single->setCoordinate(start);
                        }
                        freeCluster.push_back(annotation);
                    }
                    continue;
                }
                if (auto taken = takeLast(cluster->annotation() ? freeSingle : freeCluster)) {
                    taken->setCluster(node(cluster));
                    taken->setCoordinate(start);
                }
            }
        }
    }

    // Converge: the nodes below a shown cluster go to where it stands.
    for (const KQMapCluster* cluster : shown) {
        bool firstMatch = true;
        for (const auto& annotation : pooledAnnotationsOf(MapView::annotations())) {
            auto held = annotation->cluster();
            if (!held || !cluster->isAncestorOf(held.get())) {
                continue;
            }
            std::shared_ptr<KQClusterAnnotation> holder;
            if (annotation->type() == KQClusterAnnotation::singleType) {
                holder = takeLast(freeCluster);
                if (holder) {
                    holder->setCluster(node(cluster));
                    holder->setCoordinate(annotation->coordinate());
                }
                freeSingle.push_back(annotation);
            } else {
                annotation->setCluster(node(cluster));
                holder = annotation;
            }
            if (holder) {
                if (!firstMatch) {
                    holder->setShouldBeRemovedAfterAnimation(true);
                }
                const auto at = holder->coordinate();
                if (isOffscreenCoordinate(at.latitude, at.longitude)) {
                    holder->setCoordinate(cluster->clusterCoordinate());
                }
            }
            firstMatch = false;
        }
    }

    // Park the freed.
    for (const Pool* freed : {&freeSingle, &freeCluster}) {
        for (const auto& annotation : *freed) {
            if (annotation->cluster()) {
                annotation->reset();
            }
        }
    }

    // Animate.
    ui::ViewAnimation::beginAnimations(animationID, nullptr);
    ui::ViewAnimation::setAnimationBeginsFromCurrentState(false);
    auto view = self();
    ui::ViewAnimation::setAnimationDelegate(std::shared_ptr<ui::AnimationDelegate>{
        view, static_cast<ui::AnimationDelegate*>(view.get())});
    ui::ViewAnimation::setAnimationDuration(animationDuration);
    for (const auto& annotation : pooledAnnotationsOf(MapView::annotations())) {
        if (auto held = annotation->cluster()) {
            annotation->setCoordinate(held->clusterCoordinate());
        }
    }
    ui::ViewAnimation::commitAnimations();

    // Place the new: what comes into view stands at its place at once.
    const auto onMap = pooledAnnotationsOf(MapView::annotations());
    for (const KQMapCluster* cluster : shown) {
        const bool held = std::any_of(onMap.begin(), onMap.end(), [&](const auto& annotation) {
            return annotation->cluster().get() == cluster;
        });
        if (held) {
            continue;
        }
        if (auto taken = takeLast(cluster->annotation() ? freeSingle : freeCluster)) {
            taken->setCluster(node(cluster));
            taken->setCoordinate(cluster->clusterCoordinate());
        }
    }

    // Park the rest.
    for (const Pool* rest : {&freeSingle, &freeCluster}) {
        for (const auto& annotation : *rest) {
            annotation->reset();
        }
    }
}

void KQClusterMapView::animationDidStopFinishedContext(const std::string&, bool, void*) {
    for (const auto& annotation : pooledAnnotationsOf(MapView::annotations())) {
        if (annotation->shouldBeRemovedAfterAnimation()) {
            annotation->reset();
        }
        annotation->setShouldBeRemovedAfterAnimation(false);
    }
    m_isAnimatingClusters = false;
    if (m_shouldComputeClusters) {
        m_shouldComputeClusters = false;
        clusterInMapRect(visibleMapRect());
    }
}
