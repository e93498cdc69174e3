#pragma once

#include "platform/location/Location.h"

// The apparent elevation, in degrees, of the geostationary satellite near 9 degrees east as
// seen from a fix (latitude and longitude in degrees, altitude in metres): the geometric look
// angle on the IAU 1976 ellipsoid plus atmospheric refraction.
double satelliteLookElevation(double latitude, double longitude, double altitude);

// What the apparent elevation is made of: the geometric elevation in degrees, between -90
// and 90, and the refraction in degrees at a geometric elevation, never negative.
double satelliteGeometricElevation(double latitude, double longitude, double altitude);
double satelliteRefraction(double geometricElevation);

// The height in metres above the satellite's ground point at which a point is seen from the
// fix at the satellite's apparent elevation; negative when the satellite is below the horizon.
double satelliteMarkerAltitude(const location::Location& fix);
