#include "camera/AugmentedRealityController.h"

#include "camera/ARGeoCoordinate.h"
#include "camera/RollSampleQueue.h"
#include "camera/RollWarning.h"
#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Color.h"
#include "platform/ui/Device.h"
#include "platform/ui/Transform3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// The capture numbers the picture orientations so that each device orientation (1 to 4) has
// the picture orientation of the same number.
capture::VideoOrientation videoOrientationFor(int cameraOrientation) {
    return static_cast<capture::VideoOrientation>(cameraOrientation);
}

} // namespace

std::shared_ptr<AugmentedRealityController>
AugmentedRealityController::initWithViewParentViewControllerWithDelgate(
    std::shared_ptr<ui::View> view, std::weak_ptr<ui::ViewController> parent,
    std::weak_ptr<ARDelegate> delegate) {
    std::shared_ptr<AugmentedRealityController> engine{new AugmentedRealityController};
    engine->m_parentViewController = std::move(parent);
    engine->m_delegate = std::move(delegate);
    engine->currentDeviceOrientation();
    // A new engine judges the roll from its own samples only.
    rollSampleQueue() = RollSampleQueue{};
    engine->m_degreeRange = view->frame().width() / engine->getCurrentFOV();

    auto session = capture::CaptureSession::create();
    // Without a camera input the session runs all the same and the preview stays black.
    session->addInput(capture::CaptureDeviceInput::deviceInputWithDevice(
        capture::CaptureDevice::defaultDeviceWithMediaType(capture::MediaType::video)));
    auto preview = capture::VideoPreviewLayer::create(session);
    view->setClipsToBounds(true);
    preview->setFrame(view->bounds());
    preview->setVideoGravity(capture::VideoGravity::resizeAspectFill);
    // With the device lying flat there is no picture orientation to follow yet: the preview
    // keeps its own until the device is turned upright.
    if (engine->m_cameraOrientation != 0 && preview->connection()->isVideoOrientationSupported()) {
        preview->connection()->setVideoOrientation(
            videoOrientationFor(engine->m_cameraOrientation));
    }
    // Beneath everything the view draws.
    const auto& sublayers = view->layer()->sublayers();
    view->layer()->insertSublayerBelow(preview, sublayers.empty() ? nullptr : sublayers.front());
    engine->m_previewLayer = std::move(preview);
    session->setSessionPreset(capture::SessionPreset::high);
    session->startRunning();
    engine->m_captureSession = std::move(session);

    std::weak_ptr<AugmentedRealityController> weak = engine;
    foundation::NotificationCenter::defaultCenter().addObserver(
        engine.get(), ui::deviceOrientationDidChangeNotification,
        [weak](const foundation::Notification&) {
            if (auto strong = weak.lock()) {
                strong->deviceOrientationDidChange();
            }
        });
    engine->startListening();
    engine->m_displayView = std::move(view);

    // Shown and hidden through its opacity alone; it never leaves the view.
    auto warning = ui::Label::create(ui::makeRect(0, 0, 400, 100));
    warning->setBackgroundColor(ui::Color::rgba(0.3f, 0.3f, 0.3f, 0.7f));
    warning->setTextColor(ui::Color::white());
    warning->setTextAlignment(ui::TextAlignment::center);
    warning->setText(foundation::Bundle::mainBundle().localizedString("rollWarning"));
    warning->setAlpha(0);
    engine->m_displayView->addSubview(warning);
    engine->m_lblWarning = std::move(warning);
    return engine;
}

AugmentedRealityController::~AugmentedRealityController() {
    stopListening();
    unloadAV();
}

void AugmentedRealityController::stopListening() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
    std::fprintf(stderr, "STOP LISTENING\n");
    if (m_locationManager) {
        // Releasing the manager ends its updates; until then nothing reaches this engine.
        m_locationManager->setDelegate({});
    }
    if (m_accelerometerManager) {
        m_accelerometerManager->stopAccelerometerUpdates();
    }
}

void AugmentedRealityController::unloadAV() {
    if (m_captureSession) {
        m_captureSession->stopRunning();
        if (!m_captureSession->inputs().empty()) {
            m_captureSession->removeInput(m_captureSession->inputs().front());
        }
    }
    if (m_previewLayer) {
        m_previewLayer->removeFromSuperlayer();
    }
    m_captureSession.reset();
    m_previewLayer.reset();
    m_displayView.reset();
}

void AugmentedRealityController::startListening() {
    if (!m_locationManager) {
        auto manager = location::LocationManager::create();
        manager->setHeadingFilter(1.0);
        manager->setDistanceFilter(2.0);
        manager->setDesiredAccuracy(location::accuracyNearestTenMeters);
        // No permission is asked here: the splash screen has asked for it.
        manager->startUpdatingHeading();
        manager->startUpdatingLocation();
        manager->setDelegate(weak_from_this());
        m_locationManager = std::move(manager);
    }
    if (!m_accelerometerManager) {
        m_accelerometerManager = motion::MotionManager::create();
        m_accelerometerManager->setAccelerometerUpdateInterval(0.75);
        // A sample still queued when the engine has gone finds nothing to do.
        std::weak_ptr<AugmentedRealityController> weak = weak_from_this();
        m_accelerometerManager->startAccelerometerUpdatesToQueue(
            dispatch::mainQueuePtr(), [weak](const motion::AccelerometerData& data) {
                if (auto strong = weak.lock()) {
                    strong->accelerometerUpdateHandler(data);
                }
            });
    }
    if (!m_centerCoordinate) {
        m_centerCoordinate =
            ARCoordinate::coordinateWithRadialDistanceInclinationAzimuth(1.0, 0, 0);
    }
}

void AugmentedRealityController::locationManagerDidUpdateHeading(location::LocationManager&,
                                                                 const location::Heading& heading) {
    m_latestHeading = heading.magneticHeading() * 3.141592653589793 / 180;
    if (m_prevHeading == -1.0f || std::fabs(m_latestHeading - m_prevHeading) >= radiansPerDegree) {
        m_prevHeading = static_cast<float>(m_latestHeading);
        updateCenterCoordinate();
        if (auto delegate = m_delegate.lock()) {
            delegate->didUpdateHeading(heading);
        }
    }
}

void AugmentedRealityController::locationManagerDidUpdateToLocationFromLocation(
    location::LocationManager&, const location::Location& newLocation,
    const std::optional<location::Location>&) {
    setCenterLocation(newLocation);
    if (auto delegate = m_delegate.lock()) {
        delegate->didUpdateLocation(newLocation);
    }
}

void AugmentedRealityController::accelerometerUpdateHandler(const motion::AccelerometerData& data) {
    const motion::Acceleration& a = data.acceleration;
    // The reading along the device's axis that points up as the device is held.
    std::optional<double> up;
    switch (m_cameraOrientation) {
    case 1:
        up = a.y;
        break;
    case 2:
        up = -a.y;
        break;
    case 3:
        up = a.x;
        break;
    case 4:
        up = -a.x;
        break;
    default:
        break;
    }
    if (up) {
        m_viewAngle = static_cast<float>(std::atan2(*up, a.z));
    }
    if (m_latestAngle == -1.0f || std::fabs(m_viewAngle - m_latestAngle) >= radiansPerDegree) {
        m_latestAngle = m_viewAngle;
        updateLocations();
    }
    updateRollWarning(a.x, a.y);
}

void AugmentedRealityController::deviceOrientationDidChange() {
    m_prevHeading = -1.0f;
    currentDeviceOrientation();
    const int orientation = static_cast<int>(ui::Device::currentDevice().orientation());
    if (orientation < 1 || orientation > 4) {
        return;
    }
    // The host screen turns with the device, so the view's bounds are those of the new
    // orientation; the engine turns only the picture.
    const ui::Rect bounds = m_displayView->bounds();
    m_previewLayer->connection()->setVideoOrientation(videoOrientationFor(m_cameraOrientation));
    m_previewLayer->setFrame(bounds);
    m_degreeRange = bounds.width() / getCurrentFOV();
    if (auto delegate = m_delegate.lock()) {
        delegate->didUpdateOrientation(orientation);
    }
}

void AugmentedRealityController::currentDeviceOrientation() {
    const int orientation = static_cast<int>(ui::Device::currentDevice().orientation());
    if (orientation >= 1 && orientation <= 4) {
        m_cameraOrientation = orientation;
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
            m_displayView->insertSubview(marker->shared_from_this(), markerInsertionIndex());
        }
    }
}

std::size_t AugmentedRealityController::markerInsertionIndex() const {
    // Just above the bottom view of the screen, so new markers go under those already shown
    // and a shown marker never changes its place in the stack; but never above the roll
    // warning, which is there to be read. Where the warning is the bottom view, the markers go
    // under it.
    const auto& subviews = m_displayView->subviews();
    const auto warning = std::find(subviews.begin(), subviews.end(), m_lblWarning);
    return std::min<std::size_t>(1, static_cast<std::size_t>(warning - subviews.begin()));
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
