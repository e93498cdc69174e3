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

// The map under a point of the window that a drag would move: none when a button lies over it.
std::shared_ptr<mapkit::MapView> mapAt(ui::Window& window, ui::Point point) {
    for (auto view = window.hitTest(point); view; view = view->superview()) {
        if (std::dynamic_pointer_cast<ui::Button>(view)) {
            return nullptr;
        }
        if (auto map = std::dynamic_pointer_cast<mapkit::MapView>(view)) {
            return map;
        }
    }
    return nullptr;
}

// The first map on screen, depth first.
std::shared_ptr<mapkit::MapView> visibleMap(const std::shared_ptr<ui::View>& view) {
    if (!view || view->isHidden()) {
        return nullptr;
    }
    if (auto map = std::dynamic_pointer_cast<mapkit::MapView>(view)) {
        return map;
    }
    for (const auto& subview : view->subviews()) {
        if (auto map = visibleMap(subview)) {
            return map;
        }
    }
    return nullptr;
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
        m_pressedMap = mapAt(model(), {event->position().x(), event->position().y()});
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
    if (!map || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPointF delta = event->position() - m_lastPoint;
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < kDragThreshold) {
        return;
    }
    m_dragging = true;
    m_lastPoint = event->position();
    map->dragBy({delta.x(), delta.y()});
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
            auto scroll = page->scrollView();
            const double most =
                std::max(0.0, m_painter.pageHeight(*page) - page->bounds().height());
            const double y = scroll->contentOffset().y - event->angleDelta().y() / 120.0 * 40.0;
            scroll->setContentOffset({0, std::clamp(y, 0.0, most)});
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
    auto map = visibleMap(root ? root->view() : nullptr);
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
