#pragma once

#include "platform/shell/Painter.h"

#include <QRasterWindow>
#include <memory>

namespace mapkit {
class MapView;
}

namespace ui {
class Application;
class WebView;
class Window;
} // namespace ui

namespace shell {

// The desktop window that shows the app: it paints the model, turns clicks into touches,
// the wheel into page scrolling or map zoom and a drag on a map or page into its pan or scroll,
// tells the application when it gains and loses focus or is minimised and shown again, and lets
// keys scroll the page on screen and drive the simulated device:
//
//   Up / Down, PageUp / PageDown, Space (Shift+Space: up), Home / End
//                   scroll the page on screen by a line, by a page, to its top or end
//   Left / Right    turn the camera 1.5 degrees (Shift: 15)
//   Up / Down       without a page on screen: tilt the camera up / down 1.5 degrees (Shift: 15)
//   Q / E           roll left / right 1 degree (Shift: 10)
//   W A S D         walk 10 m north, west, south, east (Shift: 100 m)
//   O               turn the device to its next orientation
//   L               switch location services on or off
//   + / -           zoom the map on screen in / out
class ShellWindow final : public QRasterWindow {
public:
    ShellWindow(ui::Application& application, Painter& painter);
    ~ShellWindow() override;
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    // The key's effect on the page or the map on screen, or on the simulated device; false for
    // a key that has none.
    bool pressKey(int key, Qt::KeyboardModifiers modifiers);
    // The window's title: where the device is and how it is held.
    void updateTitle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    ui::Window& model() const;
    // Zooms the map that is on screen; false when none is.
    bool zoomMap(double factor);

    ui::Application& m_application;
    Painter& m_painter;
    int m_tapCount{1};
    // A press on a map or page that moves further than a tap becomes a drag of it.
    std::weak_ptr<mapkit::MapView> m_pressedMap;
    std::weak_ptr<ui::WebView> m_pressedPage;
    QPointF m_lastPoint;
    bool m_dragging{false};
    bool m_inBackground{false};
    QString m_title;
    // Qt's window emits its last visibility change from its own destructor, after this
    // class's part has gone; the handler is cut off before that.
    QMetaObject::Connection m_visibilityHandler;
};

} // namespace shell
