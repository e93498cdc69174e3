#include "map/KQMapPointAnnotation.h"

#include <utility>

KQMapPointAnnotation
KQMapPointAnnotation::initWithAnnotation(std::shared_ptr<mapkit::Annotation> annotation) {
    const mapkit::MapPoint mapPoint = mapkit::mapPointForCoordinate(annotation->coordinate());
    return KQMapPointAnnotation(std::move(annotation), mapPoint);
}

KQMapPointAnnotation::KQMapPointAnnotation(std::shared_ptr<mapkit::Annotation> annotation,
                                           mapkit::MapPoint mapPoint)
    : m_annotation{std::move(annotation)}, m_mapPoint{mapPoint} {}
