#pragma once

#include "map/KQClusterMapView.h"
#include "map/KQClusterMapViewDelegate.h"
#include "platform/location/LocationManager.h"
#include "screens/ZQViewController.h"

#include <memory>
#include <string>

// The map screen: every stored transmitter on the clustering map, loaded once when the view
// loads, in at most 16 pins, each a single transmitter with its name and range in the callout,
// or a cluster with its count on the icon. At every appearance it asks for the user's position
// and centres the map on the first fix. The storyboard makes it, with the clustering map view,
// the view's delegate link to the screen and the mapView outlet. Main thread only.
class MapViewController final : public ZQViewController,
                                public location::LocationManagerDelegate,
                                public KQClusterMapViewDelegate {
public:
    static constexpr std::int64_t numberOfClusters = 16;
    // The region around the first fix, north to south and east to west.
    static constexpr double regionMeters = 30000.0;
    // The system version from which the use of the position is asked for.
    static constexpr double permissionRequestVersion = 8.0;
    static constexpr int countLabelTag = 7;
    static constexpr double clusterCountFontSize = 10.0;
    static constexpr double refreshedCountFontSize = 9.0;

    static std::shared_ptr<MapViewController> create() {
        return std::shared_ptr<MapViewController>{new MapViewController};
    }

    // The scene's map view, not owned.
    std::shared_ptr<KQClusterMapView> mapView() const { return m_mapView.lock(); }
    void setMapView(std::shared_ptr<KQClusterMapView> mapView) { m_mapView = mapView; }
    // The manager of the current appearance.
    const std::shared_ptr<location::LocationManager>& locationManager() const {
        return m_locationManager;
    }

    bool isKindOfClass(const std::string& className) const override {
        return className == "MapViewController" || ZQViewController::isKindOfClass(className);
    }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void locationManagerDidUpdateToLocationFromLocation(
        location::LocationManager& manager, const location::Location& newLocation,
        const std::optional<location::Location>& oldLocation) override;

    bool responds(mapkit::MapViewDelegate::Op op) const override;
    bool responds(ClusterOp op) const override;
    std::int64_t numberOfClustersInMapView(KQClusterMapView& mapView) override;
    std::string clusterTitleForMapView(KQClusterMapView& mapView) override;
    std::shared_ptr<mapkit::AnnotationView>
    mapViewViewForAnnotation(mapkit::MapView& mapView,
                             const std::shared_ptr<mapkit::Annotation>& annotation) override;
    std::shared_ptr<mapkit::AnnotationView>
    mapViewViewForClusterAnnotation(mapkit::MapView& mapView,
                                    const std::shared_ptr<mapkit::Annotation>& annotation) override;
    void clusterAnimationDidStopForMapView(KQClusterMapView& mapView) override;

private:
    MapViewController() = default;

    std::weak_ptr<KQClusterMapView> m_mapView;
    std::shared_ptr<location::LocationManager> m_locationManager;
};
