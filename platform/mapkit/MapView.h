#pragma once

#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/MapViewDelegate.h"
#include "platform/mapkit/ObservableAnnotation.h"
#include "platform/mapkit/Region.h"
#include "platform/mapkit/UserLocation.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace location {
class LocationManager;
}

namespace mapkit {

// A map of the world in the spherical Mercator plane with annotations on it, as a headless model:
// what part of the map it shows, which annotations it holds and which views stand for those in
// sight, which one is selected. The shell draws it and turns drags, the wheel and keys into the
// gestures below.
//
// Views: the map asks its delegate for the view of an annotation when the annotation comes into
// sight (added there, moved there, or scrolled into view), and puts the views of annotations
// that go out of sight, or leave the map, into a queue by reuse identifier. A view is centred on
// its annotation's place. The map watches the annotations that can change: a new coordinate
// moves the view (over the animation's time when the change is made inside a view animation,
// at once otherwise; a view that moves out of sight at once is put away); a new title or
// subtitle makes the map ask for the view again, so that what the pin shows follows what the
// annotation stands for. While the map asks, frame changes are not animated. A view handed back
// without an annotation is given the one it was asked for.
//
// Main thread only.
class MapView : public ui::View, private AnnotationObserver {
public:
    // How long an animated change of region takes.
    static constexpr double regionAnimationDuration = 0.3;
    // The closest zoom: map points per point of the view.
    static constexpr double minimumScale = 1.0;
    // Beyond the view's bounds by this many points an annotation still counts as in sight, so
    // that a pin half over the edge is drawn.
    static constexpr double sightMargin = 40.0;
    // How far the layer of pins reaches beyond the view on every side.
    static constexpr double pinLayerReach = 10000.0;

    static std::shared_ptr<MapView> create(const ui::Rect& frame);
    ~MapView() override;

    std::shared_ptr<MapViewDelegate> delegate() const { return m_delegate.lock(); }
    virtual void setDelegate(std::weak_ptr<MapViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The part of the map shown now: on its way during an animated change. It keeps the view's
    // shape, lies within the world and is never closer than the closest zoom.
    MapRect visibleMapRect() const;
    CoordinateRegion region() const { return coordinateRegionForMapRect(visibleMapRect()); }
    // Shows at least the rectangle, about its middle, in the view's shape. A rectangle that is
    // not finite, or has no width and no height, is ignored.
    void setVisibleMapRectAnimated(const MapRect& rect, bool animated);
    // Shows at least the region, about its centre; an invalid region is ignored.
    void setRegionAnimated(const CoordinateRegion& region, bool animated);
    // The region the map would show for this one.
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;

    // A drag moves the map with the finger; the region-change messages frame the whole drag.
    void dragBy(ui::Point delta);
    void endDragging();
    // Zooms in (factor above 1) or out about a point of the view, which keeps its place on the
    // map; one change of region.
    void zoomBy(double factor, ui::Point anchor);

    // Between map points and points of this view, as shown now.
    ui::Point pointForMapPoint(MapPoint point) const;
    MapPoint mapPointForPoint(ui::Point point) const;
    // Where an annotation view is shown now, in this view's points.
    ui::Rect presentationFrameOfView(const AnnotationView& view) const;
    // How far other views lie over the map from each edge, as the screen that puts them there
    // says; none until it does. The callout keeps to the rest.
    const ui::EdgeInsets& obscuredInsets() const { return m_obscuredInsets; }
    void setObscuredInsets(const ui::EdgeInsets& insets) { m_obscuredInsets = insets; }
    // The part of the bounds that nothing lies over.
    ui::Rect uncoveredBounds() const { return ui::insetRect(bounds(), m_obscuredInsets); }

    // In the order added; the user's position joins at its first fix.
    const std::vector<std::shared_ptr<Annotation>>& annotations() const { return m_annotations; }
    // An annotation already on the map is not added again.
    virtual void addAnnotation(const std::shared_ptr<Annotation>& annotation);
    virtual void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);

    // The view shown for an annotation now; null when it has none.
    std::shared_ptr<AnnotationView> viewForAnnotation(const Annotation& annotation) const;
    // A put-away view with that identifier, taken out of the queue; null when there is none.
    std::shared_ptr<AnnotationView>
    dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);

    // At most one annotation is selected: one with a view, chosen by a tap or by code. A tap on
    // the map beside every pin deselects it; so does its view going away.
    std::vector<std::shared_ptr<Annotation>> selectedAnnotations() const;
    virtual void selectAnnotationAnimated(const std::shared_ptr<Annotation>& annotation,
                                          bool animated);
    void deselectAnnotationAnimated(const std::shared_ptr<Annotation>& annotation, bool animated);

    // While set, the map follows the device's position with its own location manager.
    bool showsUserLocation() const { return m_showsUserLocation; }
    void setShowsUserLocation(bool shows);
    const std::shared_ptr<UserLocation>& userLocation() const { return m_userLocation; }

protected:
    explicit MapView(const ui::Rect& frame);

    void didMoveToSuperview() override;

private:
    friend class AnnotationView;
    class LocationListener;

    struct RegionMove {
        MapPoint fromCentre;
        double fromScale{1.0};
        double start{0.0};
        std::uint64_t tickObserver{0};
    };

    // The map is kept as the point at its middle and its zoom; the visible rectangle follows
    // from the view's size.
    MapPoint shownCentre() const;
    double shownScale() const;
    ui::Size viewSize() const;
    double clampedScale(double scale) const;
    // The scale at which the rectangle fills the view; nothing for an empty or broken one.
    std::optional<double> scaleToShow(const MapRect& rect) const;
    MapPoint clampedCentre(MapPoint centre, double scale) const;
    void moveTo(MapPoint centre, double scale, bool animated);
    void regionMoveTick();
    void finishRegionMove();
    void tellRegionWillChange(bool animated);
    void tellRegionDidChange(bool animated);

    bool isInSight(const Annotation& annotation) const;
    ui::Point pointForAnnotation(const Annotation& annotation) const;
    // The layer the annotation views stand on, made on first use, and a view's place on it.
    const std::shared_ptr<ui::View>& pinLayer();
    void placePinLayer();
    ui::Point pinPosition(const Annotation& annotation) const;
    // Moves every view to its place and brings views into and out of sight.
    void layoutAnnotationViews();
    void showView(const std::shared_ptr<Annotation>& annotation);
    // Asks for the annotation's view anew, in place of the one it has.
    void refreshView(const std::shared_ptr<Annotation>& annotation);
    std::shared_ptr<AnnotationView> askForView(const std::shared_ptr<Annotation>& annotation);
    void bindView(const std::shared_ptr<Annotation>& annotation,
                  const std::shared_ptr<AnnotationView>& view, ui::Point centre);
    void putAwayView(const Annotation& annotation);
    std::shared_ptr<Annotation> annotationOfView(const AnnotationView& view) const;
    std::shared_ptr<Annotation> findAnnotation(const Annotation& annotation) const;

    void annotationViewTapped(AnnotationView& view);
    void mapTapped();
    void userLocationDidUpdate(const location::Location& location);
    void annotationDidChangeValuesForKeys(ObservableAnnotation& annotation,
                                          const std::vector<std::string>& keys) override;

    std::weak_ptr<MapViewDelegate> m_delegate;
    MapPoint m_centre{kWorldSize / 2, kWorldSize / 2};
    double m_scale{kWorldSize};
    std::optional<RegionMove> m_regionMove;
    bool m_dragging{false};
    bool m_tapRecognizerAdded{false};
    // The pins' layer and the centre, zoom and size of the view its pins were placed for.
    std::shared_ptr<ui::View> m_pinLayer;
    MapPoint m_anchorCentre;
    double m_anchorScale{1.0};
    ui::Size m_anchorSize;

    std::vector<std::shared_ptr<Annotation>> m_annotations;
    std::map<const Annotation*, std::shared_ptr<AnnotationView>> m_views;
    std::map<std::string, std::vector<std::shared_ptr<AnnotationView>>> m_reusableViews;
    std::shared_ptr<Annotation> m_selected;
    ui::EdgeInsets m_obscuredInsets;

    bool m_showsUserLocation{false};
    std::shared_ptr<UserLocation> m_userLocation{std::make_shared<UserLocation>()};
    std::shared_ptr<location::LocationManager> m_locationManager;
    std::shared_ptr<LocationListener> m_locationListener;
};

} // namespace mapkit
