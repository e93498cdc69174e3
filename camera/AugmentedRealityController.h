#pragma once

#include "camera/ARCoordinate.h"
#include "camera/ARDelegate.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/location/Heading.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"
#include "platform/motion/MotionManager.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <vector>

// The camera view's engine: puts the camera picture under everything in the host screen's root
// view, listens to the compass, the position, the accelerometer and the device's orientation,
// keeps the points to show, recalibrates them at every fix and lays their marker views out by
// heading and tilt. The host screen owns it; it refers to the host and its delegate weakly, and
// so does everything that calls it back, so it goes, and stops listening, with its host.
// Main thread only.
class AugmentedRealityController final
    : public location::LocationManagerDelegate,
      public std::enable_shared_from_this<AugmentedRealityController> {
public:
    // The engine over the host screen's root view (not null), with the camera running and the
    // sensors started but no reading yet. It empties the process's roll samples and puts its
    // hidden roll warning on top of the view's subviews.
    static std::shared_ptr<AugmentedRealityController>
    initWithViewParentViewControllerWithDelgate(std::shared_ptr<ui::View> view,
                                                std::weak_ptr<ui::ViewController> parent,
                                                std::weak_ptr<ARDelegate> delegate);
    // Stops the sensors and the camera and takes the picture out of the view.
    ~AugmentedRealityController() override;
    AugmentedRealityController(const AugmentedRealityController&) = delete;
    AugmentedRealityController& operator=(const AugmentedRealityController&) = delete;

    // Makes whatever the engine listens with that it does not have yet.
    void startListening();

    // A heading recentres the view when it is the first since the engine was made or the
    // device turned, or when it lies at least one degree from the last one that did. There is
    // no wrap at north: 359.5 then 0.5 degrees counts as a turn.
    void locationManagerDidUpdateHeading(location::LocationManager& manager,
                                         const location::Heading& heading) override;
    // Every fix recalibrates the points and goes on to the delegate; no layout pass.
    void locationManagerDidUpdateToLocationFromLocation(
        location::LocationManager& manager, const location::Location& newLocation,
        const std::optional<location::Location>& oldLocation) override;
    bool locationManagerShouldDisplayHeadingCalibration(location::LocationManager&) override {
        return true;
    }
    // The tilt from one sample in the orientation in use; a change of at least one degree
    // lays out. The sample also goes to the roll warning.
    void accelerometerUpdateHandler(const motion::AccelerometerData& data);
    // The next heading recentres whatever its value; an upright orientation (1 to 4) also
    // turns the picture, resizes it to the view and sets the visible window anew.
    void deviceOrientationDidChange();
    // Keeps the device's orientation when it is one of 1 to 4.
    void currentDeviceOrientation();

    // Appends a point without laying it out; its marker is placed at the next pass.
    void addCoordinate(std::shared_ptr<ARCoordinate> coordinate);
    // Takes every listed point's marker off the screen, then empties the list.
    void removeAllCoordinates();
    // Recalibrates every geographic point against the fix; no layout pass.
    void setCenterLocation(const location::Location& location);
    // Points the centre of the view where the device looks, then lays out.
    void updateCenterCoordinate();
    // Radians between the centre azimuth and a point's azimuth, across north where the two lie
    // on either side of it (then `betweenNorth` is set). The centre is brought into [0, 2*pi]
    // in place.
    double findDeltaOfRadianCenterCoordinateAzimuthBetweenNorth(double& centerAzimuth,
                                                                double coordinateAzimuth,
                                                                bool& betweenNorth) const;
    // Whether the point lies within `degreeRange` degrees of the centre azimuth.
    bool shouldDisplayCoordinate(const ARCoordinate& coordinate) const;
    // Where the point lies in the display view.
    ui::Point pointForCoordinate(const ARCoordinate& coordinate) const;
    // Places, shows and hides the marker of every listed point.
    void updateLocations();
    // Degrees per view width: 30 points across per degree of azimuth.
    int getCurrentFOV() const { return 30; }

    // One accelerometer sample (in units of g) for the roll warning.
    void updateRollWarning(double x, double y);

    // Radians; -1.0 until the first heading.
    double latestHeading() const { return m_latestHeading; }
    void setLatestHeading(double heading) { m_latestHeading = heading; }
    // Half-width of the visible window of azimuths, degrees.
    double degreeRange() const { return m_degreeRange; }
    void setDegreeRange(double degrees) { m_degreeRange = degrees; }
    // The device's tilt, radians.
    float viewAngle() const { return m_viewAngle; }
    void setViewAngle(float angle) { m_viewAngle = angle; }
    // The heading at the last recentring; -1.0 when none.
    float prevHeading() const { return m_prevHeading; }
    // 1 portrait, 2 upside down, 3 landscape left, 4 landscape right; 0 before any of them.
    int cameraOrientation() const { return m_cameraOrientation; }
    void setCameraOrientation(int orientation) { m_cameraOrientation = orientation; }
    // The tilt at the last layout pass that the tilt started; -1.0 when none.
    float latestAngle() const { return m_latestAngle; }
    bool scaleViewsBasedOnDistance() const { return m_scaleViewsBasedOnDistance; }
    void setScaleViewsBasedOnDistance(bool on) { m_scaleViewsBasedOnDistance = on; }
    bool rotateViewsBasedOnPerspective() const { return m_rotateViewsBasedOnPerspective; }
    void setRotateViewsBasedOnPerspective(bool on) { m_rotateViewsBasedOnPerspective = on; }
    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }
    const std::shared_ptr<ui::View>& displayView() const { return m_displayView; }
    const std::shared_ptr<ARCoordinate>& centerCoordinate() const { return m_centerCoordinate; }
    // The largest radial distance of any point added or recalibrated; never lowered.
    double maximumScaleDistance() const { return m_maximumScaleDistance; }
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor) { m_minimumScaleFactor = factor; }
    const std::optional<location::Location>& centerLocation() const { return m_centerLocation; }
    const std::vector<std::shared_ptr<ARCoordinate>>& coordinates() const { return m_coordinates; }
    const std::shared_ptr<location::LocationManager>& locationManager() const {
        return m_locationManager;
    }
    const std::shared_ptr<motion::MotionManager>& accelerometerManager() const {
        return m_accelerometerManager;
    }
    const std::shared_ptr<capture::CaptureSession>& captureSession() const {
        return m_captureSession;
    }
    const std::shared_ptr<capture::VideoPreviewLayer>& previewLayer() const {
        return m_previewLayer;
    }
    std::shared_ptr<ARDelegate> delegate() const { return m_delegate.lock(); }
    std::shared_ptr<ui::ViewController> parentViewController() const {
        return m_parentViewController.lock();
    }
    const std::shared_ptr<ui::Label>& lblWarning() const { return m_lblWarning; }

private:
    AugmentedRealityController() = default;

    // The teardown's two halves: the sensors, then the camera.
    void stopListening();
    void unloadAV();

    // The centre azimuth's distance to a point, on a copy of the centre.
    double deltaToCoordinate(const ARCoordinate& coordinate, double& center,
                             bool& betweenNorth) const;
    void raiseMaximumScaleDistance(double distance);
    // Where a marker coming into sight goes in the display view's stack.
    std::size_t markerInsertionIndex() const;

    double m_latestHeading{-1.0};
    double m_degreeRange{0.0};
    float m_viewAngle{0.0f};
    float m_prevHeading{-1.0f};
    int m_cameraOrientation{0};
    float m_latestAngle{-1.0f};
    bool m_scaleViewsBasedOnDistance{false};
    bool m_rotateViewsBasedOnPerspective{false};
    bool m_debugMode{false};
    std::shared_ptr<location::LocationManager> m_locationManager;
    std::shared_ptr<motion::MotionManager> m_accelerometerManager;
    std::shared_ptr<ui::View> m_displayView;
    std::shared_ptr<ARCoordinate> m_centerCoordinate;
    double m_maximumScaleDistance{0.0};
    double m_minimumScaleFactor{1.0};
    std::optional<location::Location> m_centerLocation;
    std::vector<std::shared_ptr<ARCoordinate>> m_coordinates;
    std::shared_ptr<capture::CaptureSession> m_captureSession;
    std::shared_ptr<capture::VideoPreviewLayer> m_previewLayer;
    std::weak_ptr<ARDelegate> m_delegate;
    std::weak_ptr<ui::ViewController> m_parentViewController;
    std::shared_ptr<ui::Label> m_lblWarning;
};
