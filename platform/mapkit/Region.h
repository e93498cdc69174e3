#pragma once

#include "platform/location/Coordinate2D.h"
#include "platform/mapkit/MapGeometry.h"

namespace mapkit {

// How much of the map a region spans, in degrees.
struct CoordinateSpan {
    double latitudeDelta{0.0};
    double longitudeDelta{0.0};

    friend bool operator==(const CoordinateSpan&, const CoordinateSpan&) = default;
};

// A part of the map by its centre and span.
struct CoordinateRegion {
    location::Coordinate2D center;
    CoordinateSpan span;

    friend bool operator==(const CoordinateRegion&, const CoordinateRegion&) = default;
};

// The region centred on the coordinate that reaches the given metres from north to south and
// from east to west (along the centre's meridian and parallel, on WGS84).
CoordinateRegion coordinateRegionMakeWithDistance(location::Coordinate2D centerCoordinate,
                                                  double latitudinalMeters,
                                                  double longitudinalMeters);

// The map rectangle from the region's north-west corner to its south-east corner; latitudes
// beyond the map's reach land on its edge. A region that is not finite, or whose centre is not
// a place on Earth, gives a rectangle of NaNs.
MapRect mapRectForCoordinateRegion(const CoordinateRegion& region);

// The region of a map rectangle: the coordinate of its middle, and the degrees between its edges.
CoordinateRegion coordinateRegionForMapRect(const MapRect& rect);

} // namespace mapkit
