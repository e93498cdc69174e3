#pragma once

#include "camera/ARGeoCoordinate.h"
#include "camera/MarkerViewDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

// The marker of a transmitter over the camera picture: its icon, its name and its distance
// from the user. The point owns the marker; the marker looks back at its point weakly. Main
// thread only.
class MarkerView final : public ui::View {
public:
    // 200 x 100, built from the point's current title and distance.
    static std::shared_ptr<MarkerView>
    initWithCoordinateDelegate(const std::shared_ptr<ARGeoCoordinate>& coordinate,
                               std::weak_ptr<MarkerViewDelegate> delegate);

    // Refreshes the distance from the point's latest calibration; the name stays.
    void drawRect(const ui::Rect& rect) override;

    // Kilometres with two decimals and a point, whatever the language: "15.00 km".
    static std::string distanceText(double metres);

    std::int32_t range() const { return m_range; }
    void setRange(std::int32_t range) { m_range = range; }
    const std::shared_ptr<ui::Label>& lblDistance() const { return m_lblDistance; }
    void setLblDistance(std::shared_ptr<ui::Label> label) { m_lblDistance = std::move(label); }
    std::shared_ptr<ARGeoCoordinate> coordinate() const { return m_coordinate.lock(); }
    void setCoordinate(std::weak_ptr<ARGeoCoordinate> coordinate) {
        m_coordinate = std::move(coordinate);
    }
    std::shared_ptr<MarkerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MarkerViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

private:
    MarkerView();

    std::int32_t m_range{0};
    std::shared_ptr<ui::Label> m_lblDistance;
    std::weak_ptr<ARGeoCoordinate> m_coordinate;
    std::weak_ptr<MarkerViewDelegate> m_delegate;
};
