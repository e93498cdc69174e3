#pragma once

#include "platform/ui/Geometry.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mapkit {
class AnnotationView;
class MapView;
} // namespace mapkit

namespace ui {
class Image;
class Layer;
class View;
class WebView;
class Window;
} // namespace ui

namespace shell {

// The selected pin's callout as the painter draws it: its box in the map's coordinates and its
// two lines. Needs the Qt application, for the fonts the box is measured with.
struct ShownCallout {
    ui::Rect frame;
    std::string title;
    std::string subtitle;
};
std::optional<ShownCallout> shownCallout(const mapkit::MapView& map);

// Draws the window's model as it stands: the view tree with the shown (presentation) frames
// and opacities, the navigation bar when shown, the newest alert over a dimmed screen, and the
// settings panel over everything. One point is one pixel. Keeps the pictures and laid-out pages
// it has drawn, so each frame reads no file twice; a page's scroll view is told the size of the
// page once it has been laid out.
class Painter {
public:
    void paint(QPainter& painter, ui::Window& window);
    // The window as a picture of its size.
    QImage render(ui::Window& window);

private:
    void paintView(QPainter& painter, ui::View& view);
    void paintContents(QPainter& painter, ui::View& view);
    void paintLayer(QPainter& painter, const ui::Layer& layer);
    void paintPage(QPainter& painter, const ui::WebView& page);
    // Maps (MapPainting.cpp): a plain ground with a graticule, the pins, the callout on top.
    void paintMap(QPainter& painter, const mapkit::MapView& map);
    void paintAnnotationView(QPainter& painter, const mapkit::AnnotationView& view);
    void paintCallout(QPainter& painter, const mapkit::MapView& map);
    void paintNavigationBar(QPainter& painter, ui::Window& window);
    void paintAlert(QPainter& painter, ui::Window& window);
    void paintSettingsPanel(QPainter& painter, ui::Window& window);
    const QImage& picture(const ui::Image& image);

    struct Page {
        std::weak_ptr<const ui::WebView> view;
        unsigned loads{0};
        double width{0};
        std::unique_ptr<QTextDocument> document;
    };

    std::map<std::string, QImage> m_pictures;
    std::map<const ui::WebView*, Page> m_pages;
};

} // namespace shell
