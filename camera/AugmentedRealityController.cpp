#include "camera/AugmentedRealityController.h"

#include "camera/ARGeoCoordinate.h"
#include "camera/RollSampleQueue.h"
#include "camera/RollWarning.h"
#include "platform/ui/Color.h"
#include "platform/ui/Transform3D.h"

#include <cmath>

namespace {

constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double degreesPerRadian = 57.29577951308232;
constexpr double fullCircle = 6.283185307179586;
// pi/2 rounded to eight decimals: a point on the horizon seen by a device held upright lands a
// few hundred-thousandths of a point off the vertical middle.
constexpr double quarterTurn = 1.57079633;
constexpr double perspective = 1.0 / 300;

// The marker of a point; plain points carry none.
ui::View* markerOf(const ARCoordinate& coordinate) {
    const auto* geo = dynamic_cast<const ARGeoCoordinate*>(&coordinate);
    return geo ? geo->displayView().get() : nullptr;
}

} // namespace

std::shared_ptr<AugmentedRealityController>
AugmentedRealityController::create(std::shared_ptr<ui::View> view,
                                   std::weak_ptr<ARDelegate> delegate) {
    std::shared_ptr<AugmentedRealityController> engine{new AugmentedRealityController};
    engine->m_delegate = std::move(delegate);
    // A new engine judges the roll from its own samples only.
    rollSampleQueue() = RollSampleQueue{};
    engine->m_degreeRange = view->frame().width() / engine->getCurrentFOV();
    engine->startListening();
    engine->m_displayView = std::move(view);

    // Shown and hidden through its opacity alone; it never leaves the view.
    engine->m_lblWarning = ui::View::create(ui::makeRect(0, 0, 400, 100));
    engine->m_lblWarning->setBackgroundColor(ui::Color::rgba(0.3f, 0.3f, 0.3f, 0.7f));
    engine->m_lblWarning->setAlpha(0);
    engine->m_displayView->addSubview(engine->m_lblWarning);
    return engine;
}

void AugmentedRealityController::startListening() {
    if (!m_centerCoordinate) {
        m_centerCoordinate =
            ARCoordinate::coordinateWithRadialDistanceInclinationAzimuth(1.0, 0, 0);
    }
}

void AugmentedRealityController::addCoordinate(std::shared_ptr<ARCoordinate> coordinate) {
    raiseMaximumScaleDistance(coordinate->radialDistance());
    m_coordinates.push_back(std::move(coordinate));
}

void AugmentedRealityController::removeAllCoordinates() {
    for (const auto& coordinate : m_coordinates) {
        if (auto* marker = markerOf(*coordinate); marker && marker->superview()) {
            marker->removeFromSuperview();
        }
    }
    m_coordinates.clear();
}

void AugmentedRealityController::setCenterLocation(const location::Location& location) {
    m_centerLocation = location;
    for (const auto& coordinate : m_coordinates) {
        if (auto* geo = dynamic_cast<ARGeoCoordinate*>(coordinate.get())) {
            geo->calibrateUsingOrigin(*m_centerLocation);
            raiseMaximumScaleDistance(geo->radialDistance());
        }
    }
}

void AugmentedRealityController::raiseMaximumScaleDistance(double distance) {
    if (distance > m_maximumScaleDistance) {
        m_maximumScaleDistance = distance;
    }
}

void AugmentedRealityController::updateCenterCoordinate() {
    // The compass reads where the top of the device points; the offset turns that into the
    // direction at the middle of the picture for the way the device is held.
    double offset = 0;
    switch (m_cameraOrientation) {
    case 2:
        offset = 3.141592653589793;
        break;
    case 3:
        offset = 4.71238898038469;
        break;
    case 4:
        offset = 1.5707963267948966;
        break;
    default:
        break;
    }
    m_centerCoordinate->setAzimuth(m_latestHeading - offset);
    updateLocations();
}

double AugmentedRealityController::findDeltaOfRadianCenterCoordinateAzimuthBetweenNorth(
    double& centerAzimuth, double coordinateAzimuth, bool& betweenNorth) const {
    const double range = m_degreeRange * radiansPerDegree;
    const double farSide = (360 - m_degreeRange) * radiansPerDegree;
    if (centerAzimuth < 0) {
        centerAzimuth += fullCircle;
    }
    if (centerAzimuth > fullCircle) {
        centerAzimuth -= fullCircle;
    }
    betweenNorth = false;
    if (centerAzimuth < range && coordinateAzimuth > farSide) {
        betweenNorth = true;
        return fullCircle - coordinateAzimuth + centerAzimuth;
    }
    if (coordinateAzimuth < range && centerAzimuth > farSide) {
        betweenNorth = true;
        return fullCircle - centerAzimuth + coordinateAzimuth;
    }
    return std::fabs(coordinateAzimuth - centerAzimuth);
}

double AugmentedRealityController::deltaToCoordinate(const ARCoordinate& coordinate, double& center,
                                                     bool& betweenNorth) const {
    center = m_centerCoordinate->azimuth();
    return findDeltaOfRadianCenterCoordinateAzimuthBetweenNorth(center, coordinate.azimuth(),
                                                                betweenNorth);
}

bool AugmentedRealityController::shouldDisplayCoordinate(const ARCoordinate& coordinate) const {
    double center = 0;
    bool betweenNorth = false;
    return deltaToCoordinate(coordinate, center, betweenNorth) <= m_degreeRange * radiansPerDegree;
}

ui::Point AugmentedRealityController::pointForCoordinate(const ARCoordinate& coordinate) const {
    const ui::Size size = m_displayView->bounds().size;
    double center = 0;
    bool betweenNorth = false;
    const double delta = deltaToCoordinate(coordinate, center, betweenNorth);
    const double azimuth = coordinate.azimuth();
    const bool clockwise =
        (azimuth > center && !betweenNorth) || (center > (360 - m_degreeRange) * radiansPerDegree &&
                                                azimuth < m_degreeRange * radiansPerDegree);
    // One degree, signed: positive to the right of the centre.
    const double degree = clockwise ? radiansPerDegree : -radiansPerDegree;
    const int fov = getCurrentFOV();
    return ui::Point{size.width / 2 + (delta / degree) * fov,
                     size.height / 2 +
                         (quarterTurn - coordinate.inclination() + double{m_viewAngle}) *
                             degreesPerRadian * (size.height / fov)};
}

void AugmentedRealityController::updateLocations() {
    for (const auto& coordinate : m_coordinates) {
        ui::View* marker = markerOf(*coordinate);
        if (!marker) {
            continue;
        }
        if (!shouldDisplayCoordinate(*coordinate)) {
            if (marker->superview()) {
                marker->removeFromSuperview();
            }
            continue;
        }
        const ui::Point point = pointForCoordinate(*coordinate);
        double scale = 1;
        if (m_scaleViewsBasedOnDistance) {
            // With no distance seen yet every point is as near as can be: full size.
            const double share = m_maximumScaleDistance > 0
                                     ? coordinate->radialDistance() / m_maximumScaleDistance
                                     : 0;
            scale = 1 - m_minimumScaleFactor * share;
        }
        const ui::Size own = marker->bounds().size;
        const double width = scale * own.width;
        const double height = scale * own.height;
        marker->setFrame(ui::makeRect(point.x - width / 2, point.y, width, height));
        marker->setNeedsDisplay();

        ui::Transform3D transform = ui::Transform3D::identity();
        if (m_scaleViewsBasedOnDistance) {
            transform = ui::scale(transform, scale, scale, scale);
        }
        if (m_rotateViewsBasedOnPerspective) {
            transform.m34 = perspective;
        }
        marker->layer()->setTransform(transform);

        if (!marker->superview()) {
            // Just above the bottom view of the screen, so new markers go under those already
            // shown and a shown marker never changes its place in the stack.
            m_displayView->insertSubview(marker->shared_from_this(), 1);
        }
    }
}

void AugmentedRealityController::updateRollWarning(double x, double y) {
    switch (rollWarningAfterSample(rollSampleQueue(), x, y)) {
    case RollWarningChange::show:
        m_lblWarning->setFrame(rollWarningFrame(m_displayView->bounds().size));
        m_lblWarning->setAlpha(1);
        break;
    case RollWarningChange::hide:
        m_lblWarning->setAlpha(0);
        break;
    case RollWarningChange::none:
        break;
    }
}
