#include "platform/shell/ShellWindow.h"

#include "platform/ui/Application.h"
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

} // namespace

ShellWindow::ShellWindow(ui::Application& application, Painter& painter)
    : m_application{application}, m_painter{painter} {
    const auto size = model().frame().size;
    resize(static_cast<int>(size.width), static_cast<int>(size.height));
    setMinimumSize(this->size());
    setMaximumSize(this->size());
    updateTitle();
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
    switch (key) {
    case Qt::Key_Left:
        device.setCameraHeading(device.cameraHeading() - step);
        break;
    case Qt::Key_Right:
        device.setCameraHeading(device.cameraHeading() + step);
        break;
    case Qt::Key_Up:
        device.setTilt(device.tilt() + step);
        break;
    case Qt::Key_Down:
        device.setTilt(device.tilt() - step);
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

void ShellWindow::mouseReleaseEvent(QMouseEvent* event) {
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
    }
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
