#pragma once

#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapViewDelegate.h"

#include <cstdint>
#include <memory>
#include <string>

class KQClusterMapView;

// What the clustering map view asks and tells its delegate, besides the map's own messages,
// which it hands on. Every operation is optional: the view sends one only when responds() says
// the delegate answers it, and otherwise goes by the default named here.
class KQClusterMapViewDelegate : public mapkit::MapViewDelegate {
public:
    enum class ClusterOp {
        numberOfClustersInMapView,
        mapViewViewForClusterAnnotation,
        shouldShowSubtitleForClusterAnnotationsInMapView,
        clusterDiscriminationPowerForMapView,
        clusterTitleForMapView,
        clusterAnimationDidStopForMapView,
        mapViewDidFinishClustering,
    };

    // What the view goes by when the delegate does not answer.
    static constexpr std::int64_t defaultNumberOfClusters = 32;
    static constexpr bool defaultShowsSubtitle = true;
    static constexpr double defaultDiscriminationPower = 1.0;
    static constexpr const char* defaultClusterTitle = "%d elements";

    using mapkit::MapViewDelegate::responds;
    virtual bool responds(ClusterOp /*op*/) const { return false; }

    // The most pins shown at once, asked at each new set and at each regrouping.
    virtual std::int64_t numberOfClustersInMapView(KQClusterMapView& /*mapView*/) {
        return defaultNumberOfClusters;
    }
    // The view of a cluster's annotation; when not answered, mapViewViewForAnnotation is asked.
    virtual std::shared_ptr<mapkit::AnnotationView>
    mapViewViewForClusterAnnotation(mapkit::MapView& /*mapView*/,
                                    const std::shared_ptr<mapkit::Annotation>& /*annotation*/) {
        return nullptr;
    }
    // Whether clusters have a subtitle.
    virtual bool shouldShowSubtitleForClusterAnnotationsInMapView(KQClusterMapView& /*mapView*/) {
        return defaultShowsSubtitle;
    }
    // The weighting exponent of cluster centres (1.0: unweighted).
    virtual double clusterDiscriminationPowerForMapView(KQClusterMapView& /*mapView*/) {
        return defaultDiscriminationPower;
    }
    // A format with one integer conversion, filled with a cluster's count.
    virtual std::string clusterTitleForMapView(KQClusterMapView& /*mapView*/) {
        return defaultClusterTitle;
    }
    // At the end of the view's handling of every change of region.
    virtual void clusterAnimationDidStopForMapView(KQClusterMapView& /*mapView*/) {}
    // Once the first regrouping over a newly built tree has started.
    virtual void mapViewDidFinishClustering(KQClusterMapView& /*mapView*/) {}
};
