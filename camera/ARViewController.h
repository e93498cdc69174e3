#pragma once

#include "camera/ARDelegate.h"
#include "camera/AugmentedRealityController.h"
#include "camera/MarkerViewDelegate.h"
#include "data/TransmitterAnnotation.h"
#include "platform/location/Heading.h"
#include "platform/location/Location.h"
#include "screens/ZQViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The camera screen: the camera picture with a marker for every transmitter whose range covers
// the user and one for the satellite, each where it stands. It asks the store for the
// transmitters around the user at the first fix and whenever the user is more than 100 m from
// where it last asked; the query, the coverage filter and the satellite's height run on "myQ",
// the markers are made on the main thread. It owns its engine, made when it first comes on
// screen, which runs until the screen is released. Main thread only.
class ARViewController final : public ZQViewController,
                               public ARDelegate,
                               public MarkerViewDelegate {
public:
    using Entries = std::vector<std::shared_ptr<TransmitterAnnotation>>;

    static std::shared_ptr<ARViewController> create() {
        return std::shared_ptr<ARViewController>{new ARViewController};
    }

    // Shows what the camera view does, once for each new camera screen.
    void viewDidLoad() override;
    // Makes the engine at the first appearance; at every appearance sets its switches and lays
    // the markers out.
    void viewWillAppear(bool animated) override;
    // The bar of screen buttons, then a notice when location services went off since the last
    // check.
    void viewDidAppear(bool animated) override;
    // Notes whether location services are on.
    void viewWillDisappear(bool animated) override;

    bool isKindOfClass(const std::string& className) const override {
        return className == "ARViewController" || ZQViewController::isKindOfClass(className);
    }

    // Within 100 m of where the last query started, only lays out; otherwise starts a query.
    void didUpdateLocation(const location::Location& location) override;
    void didUpdateHeading(const location::Heading&) override {}
    void didUpdateOrientation(int) override {}
    // Markers take no touches; nothing calls this.
    void didTouchMarkerView(ui::View&) override {}

    // Replaces the engine's points with one per entry, calibrated against the latest fix and
    // carrying its new marker, and lays them out.
    void generateGeoLocations();

    // The transmitters of the last completed query, then the satellite.
    const Entries& locations() const { return m_locations; }
    const std::optional<location::Location>& userLocation() const { return m_userLocation; }
    const std::optional<location::Location>& lastUpdateLocation() const {
        return m_lastUpdateLocation;
    }
    const std::shared_ptr<AugmentedRealityController>& arController() const {
        return m_arController;
    }

    // Whether location services were on at the last check by any camera screen of the process;
    // false at start.
    static bool locationServicesWereEnabled();
    static void setLocationServicesWereEnabled(bool enabled);

private:
    ARViewController() = default;

    // The query step, on "myQ": the rows around the fix whose range reaches it, then the
    // satellite, handed with the screen to the main queue.
    static void loadTransmittersAroundUser(const location::Location& fix,
                                           std::shared_ptr<Entries> results,
                                           std::shared_ptr<ARViewController> screen);
    // The hand-over, on the main queue.
    static void showLoadedTransmitters(ARViewController& screen, const Entries& results);

    Entries m_locations;
    std::optional<location::Location> m_userLocation;
    std::optional<location::Location> m_lastUpdateLocation;
    std::shared_ptr<AugmentedRealityController> m_arController;
};
