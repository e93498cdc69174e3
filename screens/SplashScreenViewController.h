#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <memory>

// The first screen and the root of the navigation stack. It starts the list check when its view
// loads, covers the start with a splash picture and a pulsing "Loading data..." label, asks for
// the use of the position on behalf of the later screens, and once the data is ready offers one
// tap, which opens the camera screen, or, on a device without the camera view, a notice and then
// the map screen. Main thread only, but for the data-ready notice, which may come on any thread.
class SplashScreenViewController final : public ui::ViewController,
                                         public ui::AlertViewDelegate,
                                         public location::LocationManagerDelegate {
public:
    static constexpr int permissionAlertTag = 1;
    static constexpr int noticeAlertTag = 2;

    static std::shared_ptr<SplashScreenViewController> create() {
        return std::shared_ptr<SplashScreenViewController>{new SplashScreenViewController};
    }
    ~SplashScreenViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // On the posting thread: ends the subscription, then sends the prompt and the tap to the
    // main queue.
    void loadingDataFinished(const foundation::Notification& notification);
    // Starts a new pulse of the status label, from transparent.
    void resumeAnimation();
    // Leaves the splash screen; no second tap is taken.
    void myTapMethod();

    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    void alertViewDidDismissWithButtonIndex(ui::AlertView& alertView, int buttonIndex) override;

    const std::shared_ptr<ui::Label>& tapLabel() const { return m_tapLabel; }
    void setTapLabel(std::shared_ptr<ui::Label> label) { m_tapLabel = std::move(label); }
    const std::shared_ptr<location::LocationManager>& locationManager() const {
        return m_locationManager;
    }
    void setLocationManager(std::shared_ptr<location::LocationManager> manager) {
        m_locationManager = std::move(manager);
    }

private:
    SplashScreenViewController() = default;

    // The data is ready: the prompt on the label, and one tap recogniser on the view.
    void offerTap();

    std::shared_ptr<ui::Label> m_tapLabel;
    std::shared_ptr<location::LocationManager> m_locationManager;
    // Set on the main thread once the data-ready step has reached it; the data stays ready for
    // the rest of the process.
    bool m_dataReady{false};
};
