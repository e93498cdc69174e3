#pragma once

#include <memory>
#include <optional>
#include <string>

// A point of the camera view as the observer sees it: how far away in a straight line, how
// high above the horizontal and in which direction, clockwise from north.
class ARCoordinate {
public:
    static std::shared_ptr<ARCoordinate>
    coordinateWithRadialDistanceInclinationAzimuth(double radialDistance, double inclination,
                                                   double azimuth);
    virtual ~ARCoordinate() = default;
    ARCoordinate(const ARCoordinate&) = delete;
    ARCoordinate& operator=(const ARCoordinate&) = delete;

    // Metres.
    double radialDistance() const { return m_radialDistance; }
    void setRadialDistance(double radialDistance) { m_radialDistance = radialDistance; }
    // Radians: positive above the observer's horizontal, negative below.
    double inclination() const { return m_inclination; }
    void setInclination(double inclination) { m_inclination = inclination; }
    // Radians clockwise from north.
    double azimuth() const { return m_azimuth; }
    void setAzimuth(double azimuth) { m_azimuth = azimuth; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::optional<std::string>& subtitle() const { return m_subtitle; }
    void setSubtitle(std::optional<std::string> subtitle) { m_subtitle = std::move(subtitle); }

protected:
    ARCoordinate() = default;

private:
    double m_radialDistance{0.0};
    double m_inclination{0.0};
    double m_azimuth{0.0};
    std::string m_title;
    std::optional<std::string> m_subtitle;
};
