#pragma once

#include "platform/mapkit/Annotation.h"

#include <memory>

namespace mapkit {

class AnnotationView;
class MapView;

// What a map asks and tells its delegate, on the main thread. Every operation is optional: the
// map sends one only when responds() says the delegate answers it.
class MapViewDelegate {
public:
    enum class Op {
        viewForAnnotation,
        regionWillChangeAnimated,
        regionDidChangeAnimated,
        didSelectAnnotationView,
        didDeselectAnnotationView,
    };

    virtual ~MapViewDelegate() = default;

    virtual bool responds(Op /*op*/) const { return false; }

    // The view for an annotation that comes into sight; null for the platform's own marker.
    virtual std::shared_ptr<AnnotationView>
    mapViewViewForAnnotation(MapView& /*mapView*/,
                             const std::shared_ptr<Annotation>& /*annotation*/) {
        return nullptr;
    }
    // Before and after each change of the shown region: a move set in code (animated or not),
    // a drag from its start to its end, a zoom step.
    virtual void mapViewRegionWillChangeAnimated(MapView& /*mapView*/, bool /*animated*/) {}
    virtual void mapViewRegionDidChangeAnimated(MapView& /*mapView*/, bool /*animated*/) {}
    virtual void mapViewDidSelectAnnotationView(MapView& /*mapView*/,
                                                const std::shared_ptr<AnnotationView>& /*view*/) {}
    virtual void mapViewDidDeselectAnnotationView(MapView& /*mapView*/,
                                                  const std::shared_ptr<AnnotationView>& /*view*/) {
    }
};

} // namespace mapkit
