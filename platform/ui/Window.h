#pragma once

#include "platform/ui/AlertLayout.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class AlertView;
class Button;

// The app's one window: the root screen's view fills it; alerts and the settings panel lie
// over everything. It takes the touches (in its own coordinates) and hands them on: to the
// settings panel when it is shown, else to the buttons of the newest alert while an alert is
// up, else to the view the touch lands on: a button there gets it, otherwise the first tap
// recogniser of that view or of the views below it that takes the tap. Main thread only.
class Window final : public View {
public:
    static std::shared_ptr<Window> create(const Rect& frame);
    ~Window() override;

    const std::shared_ptr<ViewController>& rootViewController() const { return m_root; }
    void setRootViewController(std::shared_ptr<ViewController> root);
    // Puts the root screen on: its view loads, it will appear and did appear.
    void makeKeyAndVisible();

    // Alerts stay up, the newest on top, until a button dismisses them.
    void presentAlert(std::shared_ptr<AlertView> alert);
    std::shared_ptr<AlertView> visibleAlert();
    AlertLayout alertLayout(const AlertView& alert) const {
        return AlertLayout::of(alert, frame().size);
    }

    bool isSettingsPanelShown() const { return m_settingsShown; }
    // Shows the simulated device's settings panel; the callback runs when the user leaves it.
    void showSettingsPanel(std::function<void()> onLeave);

    void touchDown(Point point);
    void touchUp(Point point, int tapCount = 1);
    void tap(Point point, int tapCount = 1) {
        touchDown(point);
        touchUp(point, tapCount);
    }

    // The redraw step of every view that asked for one, before a paint.
    void displayIfNeeded();

    // Follows the device when the root screen allows it to turn that way.
    InterfaceOrientation interfaceOrientation() const { return m_interfaceOrientation; }

private:
    explicit Window(const Rect& frame) : View{frame} {}
    void deviceOrientationDidChange();

    std::shared_ptr<ViewController> m_root;
    std::vector<std::shared_ptr<AlertView>> m_alerts;
    bool m_settingsShown{false};
    std::function<void()> m_onLeaveSettings;
    std::weak_ptr<View> m_touched;
    std::weak_ptr<Button> m_pressedButton;
    int m_pressedAlertButton{-1};
    InterfaceOrientation m_interfaceOrientation{InterfaceOrientation::landscapeRight};
};

} // namespace ui
