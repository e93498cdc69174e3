#include "platform/shell/ShellWindow.h"

#include "platform/mapkit/MapView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

namespace shell {

namespace {

using ui::DeviceOrientation;
using ui::SimulatedDevice;

const char* orientationName(DeviceOrientation orientation) {
    switch (orientation) {
    case DeviceOrientation::portrait:
        return "portrait";
    case DeviceOrientation::portraitUpsideDown:
        return "upside-down";
    case DeviceOrientation::landscapeLeft:
        return "landscape-left";
    case DeviceOrientation::landscapeRight:
        return "landscape-right";
    case DeviceOrientation::faceUp:
        return "face-up";
    case DeviceOrientation::faceDown:
        return "face-down";
    case DeviceOrientation::unknown:
        break;
    }
    return "unknown";
}

DeviceOrientation nextOrientation(DeviceOrientation orientation) {
    switch (orientation) {
    case DeviceOrientation::landscapeLeft:
        return DeviceOrientation::landscapeRight;
    case DeviceOrientation::landscapeRight:
        return DeviceOrientation::portrait;
    case DeviceOrientation::portrait:
        return DeviceOrientation::portraitUpsideDown;
    case DeviceOrientation::portraitUpsideDown:
        return DeviceOrientation::faceUp;
    case DeviceOrientation::faceUp:
        return DeviceOrientation::faceDown;
    default:
        return DeviceOrientation::landscapeLeft;
    }
}

// How far a press may move and still be a tap.
constexpr double kDragThreshold = 4.0;

// How far a key press on a page scrolls it: a line, as a notch of the wheel does, and a page less
// that line, so that the line last seen stays in view.
constexpr double kLineStep = 40.0;

// The map or page under a point of the window that a drag would move: none when a button lies
// over it.
template <typename Target>
std::shared_ptr<Target> draggedAt(ui::Window& window, ui::Point point) {
    for (auto view = window.hitTest(point); view; view = view->superview()) {
        if (std::dynamic_pointer_cast<ui::Button>(view)) {
            return nullptr;
        }
        if (auto target = std::dynamic_pointer_cast<Target>(view)) {
            return target;
        }
    }
    return nullptr;
}

// The first map or page on screen, depth first.
template <typename Target>
std::shared_ptr<Target> visible(const std::shared_ptr<ui::View>& view) {
    if (!view || view->isHidden()) {
        return nullptr;
    }
    if (auto target = std::dynamic_pointer_cast<Target>(view)) {
        return target;
    }
    for (const auto& subview : view->subviews()) {
        if (auto target = visible<Target>(subview)) {
            return target;
        }
    }
    return nullptr;
}

// Where a key takes a page, as a browser's keys do; nothing for a key that does not scroll.
std::optional<double> scrolledByKey(const ui::ScrollView& scroll, int key,
                                    Qt::KeyboardModifiers modifiers) {
    const double y = scroll.contentOffset().y;
    const double page = std::max(kLineStep, scroll.bounds().height() - kLineStep);
    switch (key) {
    case Qt::Key_Up:
        return y - kLineStep;
    case Qt::Key_Down:
        return y + kLineStep;
    case Qt::Key_PageUp:
        return y - page;
    case Qt::Key_PageDown:
        return y + page;
    case Qt::Key_Space:
        return modifiers & Qt::ShiftModifier ? y - page : y + page;
    case Qt::Key_Home:
        return 0.0;
    case Qt::Key_End:
        return scroll.contentSize().height;
    default:
        return std::nullopt;
    }
}

} // namespace

ShellWindow::ShellWindow(ui::Application& application, Painter& painter)
    : m_application{application}, m_painter{painter} {
    const auto size = model().frame().size;
    resize(static_cast<int>(size.width), static_cast<int>(size.height));
    setMinimumSize(this->size());
    setMaximumSize(this->size());
    updateTitle();
    m_visibilityHandler =
        QObject::connect(this, &QWindow::visibilityChanged, [this](QWindow::Visibility visibility) {
            const bool hidden = visibility == QWindow::Hidden || visibility == QWindow::Minimized;
            if (hidden && !m_inBackground) {
                m_inBackground = true;
                m_application.enterBackground();
            } else if (!hidden && m_inBackground) {
                m_inBackground = false;
                m_application.enterForeground();
                m_application.becomeActive();
            }
        });
}

ShellWindow::~ShellWindow() {
    QObject::disconnect(m_visibilityHandler);
}

ui::Window& ShellWindow::model() const {
    return *m_application.window();
}

void ShellWindow::updateTitle() {
    const auto& device = SimulatedDevice::shared();
    const QString title =
        QString{"Transmitter Finder \u2014 %1, %2 \u00b7 %3 m \u00b7 heading %4\u00b0 \u00b7 tilt "
                "%5\u00b0 \u00b7 roll %6\u00b0 \u00b7 %7%8"}
            .arg(device.position().latitude, 0, 'f', 5)
            .arg(device.position().longitude, 0, 'f', 5)
            .arg(device.altitude(), 0, 'f', 0)
            .arg(device.cameraHeading(), 0, 'f', 0)
            .arg(device.tilt(), 0, 'f', 0)
            .arg(device.roll(), 0, 'f', 0)
            .arg(orientationName(device.orientation()))
            .arg(device.locationServicesEnabled() ? "" : " \u00b7 location services off");
    if (title != m_title) {
        m_title = title;
        setTitle(title);
    }
}

bool ShellWindow::pressKey(int key, Qt::KeyboardModifiers modifiers) {
    // A page on screen takes the keys that scroll it; the others still drive the device.
    const auto& root = model().rootViewController();
    if (auto page = visible<ui::WebView>(root ? root->view() : nullptr)) {
        const auto& scroll = page->scrollView();
        if (const auto y = scrolledByKey(*scroll, key, modifiers)) {
            scroll->scrollVerticallyTo(*y);
            update();
            return true;
        }
    }
    auto& device = SimulatedDevice::shared();
    const double step = modifiers & Qt::ShiftModifier ? 10.0 : 1.0;
    const int keySteps = modifiers & Qt::ShiftModifier ? 10 : 1;
    switch (key) {
    case Qt::Key_Left:
        device.turnByKeySteps(-keySteps);
        break;
    case Qt::Key_Right:
        device.turnByKeySteps(keySteps);
        break;
    case Qt::Key_Up:
        device.tiltByKeySteps(keySteps);
        break;
    case Qt::Key_Down:
        device.tiltByKeySteps(-keySteps);
        break;
    case Qt::Key_Q:
        device.setRoll(device.roll() - step);
        break;
    case Qt::Key_E:
        device.setRoll(device.roll() + step);
        break;
    case Qt::Key_W:
        device.moveBy(10 * step, 0);
        break;
    case Qt::Key_S:
        device.moveBy(-10 * step, 0);
        break;
    case Qt::Key_A:
        device.moveBy(0, -10 * step);
        break;
    case Qt::Key_D:
        device.moveBy(0, 10 * step);
        break;
    case Qt::Key_O:
        device.setOrientation(nextOrientation(device.orientation()));
        break;
    case Qt::Key_L:
        device.setLocationServicesEnabled(!device.locationServicesEnabled());
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return zoomMap(2.0);
    case Qt::Key_Minus:
        return zoomMap(0.5);
    default:
        return false;
    }
    updateTitle();
    return true;
}

void ShellWindow::paintEvent(QPaintEvent*) {
    QPainter painter{this};
    m_painter.paint(painter, model());
}

void ShellWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_lastPoint = event->position();
        m_dragging = false;
        const ui::Point point{event->position().x(), event->position().y()};
        m_pressedMap = draggedAt<mapkit::MapView>(model(), point);
        m_pressedPage = draggedAt<ui::WebView>(model(), point);
        m_tapCount = 1;
        model().touchDown({event->position().x(), event->position().y()});
        update();
    }
}

void ShellWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_tapCount = 2;
        model().touchDown({event->position().x(), event->position().y()});
        update();
    }
}

void ShellWindow::mouseMoveEvent(QMouseEvent* event) {
    auto map = m_pressedMap.lock();
    auto page = m_pressedPage.lock();
    if ((!map && !page) || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPointF delta = event->position() - m_lastPoint;
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < kDragThreshold) {
        return;
    }
    m_dragging = true;
    m_lastPoint = event->position();
    if (map) {
        map->dragBy({delta.x(), delta.y()});
    } else {
        // The page follows the finger.
        const auto& scroll = page->scrollView();
        scroll->scrollVerticallyTo(scroll->contentOffset().y - delta.y());
    }
    update();
}

void ShellWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragging) {
        // A drag is no tap.
        m_dragging = false;
        if (auto map = m_pressedMap.lock()) {
            map->endDragging();
        }
        m_pressedMap.reset();
        m_pressedPage.reset();
        update();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        model().touchUp({event->position().x(), event->position().y()}, m_tapCount);
        update();
    }
}

void ShellWindow::wheelEvent(QWheelEvent* event) {
    const ui::Point point{event->position().x(), event->position().y()};
    for (auto view = model().hitTest(point); view; view = view->superview()) {
        if (auto page = std::dynamic_pointer_cast<ui::WebView>(view)) {
            const auto& scroll = page->scrollView();
            scroll->scrollVerticallyTo(scroll->contentOffset().y -
                                       event->angleDelta().y() / 120.0 * kLineStep);
            update();
            return;
        }
        if (auto map = std::dynamic_pointer_cast<mapkit::MapView>(view)) {
            // A notch of the wheel zooms by the square root of two.
            const double factor = std::pow(2.0, event->angleDelta().y() / 120.0 / 2.0);
            map->zoomBy(factor, model().convertPointToView(point, map.get()));
            update();
            return;
        }
    }
}

bool ShellWindow::zoomMap(double factor) {
    const auto& root = model().rootViewController();
    auto map = visible<mapkit::MapView>(root ? root->view() : nullptr);
    if (!map) {
        return false;
    }
    const auto bounds = map->bounds();
    map->zoomBy(factor, {bounds.midX(), bounds.midY()});
    update();
    return true;
}

void ShellWindow::keyPressEvent(QKeyEvent* event) {
    if (!pressKey(event->key(), event->modifiers())) {
        QRasterWindow::keyPressEvent(event);
    }
}

void ShellWindow::focusInEvent(QFocusEvent*) {
    if (!m_inBackground && !model().isSettingsPanelShown()) {
        m_application.becomeActive();
    }
}

void ShellWindow::focusOutEvent(QFocusEvent*) {
    if (!m_inBackground && !model().isSettingsPanelShown()) {
        m_application.resignActive();
    }
}

bool ShellWindow::event(QEvent* event) {
    if (event->type() == QEvent::Close) {
        QCoreApplication::quit();
    }
    return QRasterWindow::event(event);
}

} // namespace shell
