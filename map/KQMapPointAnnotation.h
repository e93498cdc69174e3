#pragma once

#include "platform/mapkit/Annotation.h"
#include "platform/mapkit/MapGeometry.h"

#include <memory>

// A caller's annotation paired with its place on the flat map. A small value: a tree of a
// million points keeps its point annotations in one array rather than a million allocations.
class KQMapPointAnnotation {
public:
    // Reads the annotation's coordinate once; a later move of the annotation is not seen.
    static KQMapPointAnnotation initWithAnnotation(std::shared_ptr<mapkit::Annotation> annotation);

    const std::shared_ptr<mapkit::Annotation>& annotation() const { return m_annotation; }
    mapkit::MapPoint mapPoint() const { return m_mapPoint; }

private:
    KQMapPointAnnotation(std::shared_ptr<mapkit::Annotation> annotation, mapkit::MapPoint mapPoint);

    std::shared_ptr<mapkit::Annotation> m_annotation;
    mapkit::MapPoint m_mapPoint;
};
