#include "camera/ARCoordinate.h"

std::shared_ptr<ARCoordinate>
ARCoordinate::coordinateWithRadialDistanceInclinationAzimuth(double radialDistance,
                                                             double inclination, double azimuth) {
    std::shared_ptr<ARCoordinate> coordinate{new ARCoordinate};
    coordinate->m_radialDistance = radialDistance;
    coordinate->m_inclination = inclination;
    coordinate->m_azimuth = azimuth;
    return coordinate;
}
