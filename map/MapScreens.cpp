#include "map/MapScreens.h"

#include "map/KQClusterMapView.h"
#include "map/MapViewController.h"
#include "platform/mapkit/Region.h"
#include "platform/ui/Storyboard.h"

namespace {

// Before the first fix: mainland Norway, where the seed's transmitters stand.
constexpr location::Coordinate2D kStartCentre{65.0, 15.0};
constexpr double kStartNorthSouthMeters = 1'800'000.0;
constexpr double kStartEastWestMeters = 1'200'000.0;

} // namespace

void registerMapScreenClasses() {
    ui::registerViewControllerClass(
        "MapViewController",
        {[]() -> std::shared_ptr<ui::ViewController> { return MapViewController::create(); },
         {},
         {{"mapView", ui::storyboardOutlet(&MapViewController::setMapView)}}});
    ui::registerViewClass(
        "KQClusterMapView",
        {[](const ui::Rect& frame) -> std::shared_ptr<ui::View> {
             auto map = KQClusterMapView::create(frame);
             map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance(
                                        kStartCentre, kStartNorthSouthMeters, kStartEastWestMeters),
                                    false);
             map->setShowsUserLocation(true);
             return map;
         },
         [](ui::View& view, const std::shared_ptr<ui::ViewController>& owner) {
             auto* map = dynamic_cast<KQClusterMapView*>(&view);
             auto delegate = std::dynamic_pointer_cast<KQClusterMapViewDelegate>(owner);
             if (map && delegate) {
                 map->setDelegate(delegate);
             }
         }});
}
