#include "platform/ui/Window.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/SettingsPanel.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cassert>

namespace ui {

namespace {

void displayTree(View& view) {
    if (view.needsDisplay()) {
        view.clearNeedsDisplay();
        view.drawRect(view.bounds());
    }
    const auto subviews = view.subviews(); // a redraw step may change them
    for (const auto& subview : subviews) {
        displayTree(*subview);
    }
}

} // namespace

std::shared_ptr<Window> Window::create(const Rect& frame) {
    std::shared_ptr<Window> window{new Window{frame}};
    window->setBackgroundColor(Color::black());
    std::weak_ptr<Window> weak = window;
    foundation::NotificationCenter::defaultCenter().addObserver(
        window.get(), deviceOrientationDidChangeNotification, [weak](const auto&) {
            if (auto strong = weak.lock()) {
                strong->deviceOrientationDidChange();
            }
        });
    return window;
}

Window::~Window() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
    if (m_root && m_root->isViewLoaded()) {
        m_root->view()->removeFromSuperview();
    }
    m_root = std::move(root);
}

void Window::makeKeyAndVisible() {
    if (!m_root) {
        return;
    }
    const auto& content = m_root->view();
    content->setFrame(bounds());
    addSubview(content);
    deviceOrientationDidChange();
    m_root->beginAppearanceTransition(true, false);
    m_root->endAppearanceTransition(false);
}

void Window::presentAlert(std::shared_ptr<AlertView> alert) {
    if (alert) {
        m_alerts.push_back(std::move(alert));
    }
}

std::shared_ptr<AlertView> Window::visibleAlert() {
    std::erase_if(m_alerts, [](const auto& alert) { return !alert->isVisible(); });
    return m_alerts.empty() ? nullptr : m_alerts.back();
}

void Window::showSettingsPanel(std::function<void()> onLeave) {
    m_settingsShown = true;
    m_onLeaveSettings = std::move(onLeave);
}

void Window::touchDown(Point point) {
    assert(dispatch::isMainThread() && "touches arrive on the main thread");
    m_touched.reset();
    m_pressedButton.reset();
    m_pressedAlertButton = -1;
    if (m_settingsShown) {
        return;
    }
    if (auto alert = visibleAlert()) {
        m_pressedAlertButton = alertLayout(*alert).buttonAt(point);
        return;
    }
    auto hit = hitTest(point);
    m_touched = hit;
    for (auto view = hit; view; view = view->superview()) {
        if (auto button = std::dynamic_pointer_cast<Button>(view)) {
            button->setHighlighted(true);
            m_pressedButton = button;
            return;
        }
    }
}

void Window::touchUp(Point point, int tapCount) {
    if (m_settingsShown) {
        if (SettingsPanel::tap(point, frame().size)) {
            m_settingsShown = false;
            auto onLeave = std::move(m_onLeaveSettings);
            m_onLeaveSettings = nullptr;
            if (onLeave) {
                onLeave();
            }
        }
        return;
    }
    if (auto alert = visibleAlert()) {
        const int index = alertLayout(*alert).buttonAt(point);
        if (index >= 0 && index == m_pressedAlertButton) {
            alert->dismissWithClickedButtonIndex(index);
        }
        m_pressedAlertButton = -1;
        return;
    }
    if (auto button = m_pressedButton.lock()) {
        m_pressedButton.reset();
        button->setHighlighted(false);
        const Point inButton = convertPointToView(point, button.get());
        if (button->bounds().contains(inButton)) {
            button->sendActionsForControlEvent(ControlEvent::touchUpInside);
        }
        return;
    }
    auto touched = m_touched.lock();
    m_touched.reset();
    for (auto view = touched; view; view = view->superview()) {
        const auto recognizers = view->gestureRecognizers();
        for (const auto& recognizer : recognizers) {
            auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer);
            if (tap && tap->handleTap(1, tapCount)) {
                return;
            }
        }
    }
}

void Window::displayIfNeeded() {
    displayTree(*this);
}

void Window::deviceOrientationDidChange() {
    const auto device = static_cast<int>(Device::currentDevice().orientation());
    if (device < 1 || device > 4 || !m_root || !m_root->shouldAutorotate()) {
        return;
    }
    // Each upright device orientation shows the interface orientation of the same number.
    if (m_root->supportedInterfaceOrientations() & (1u << device)) {
        m_interfaceOrientation = static_cast<InterfaceOrientation>(device);
    }
}

} // namespace ui
