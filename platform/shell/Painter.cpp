#include "platform/shell/Painter.h"

#include "platform/capture/VideoPreviewLayer.h"
#include "platform/mapkit/MapView.h"
#include "platform/shell/QtText.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SettingsPanel.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QTextBlock>
#include <QUrl>
#include <cmath>

namespace shell {

namespace {

QColor qtColor(const ui::Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

QRectF qtRect(const ui::Rect& rect) {
    return QRectF{rect.minX(), rect.minY(), rect.width(), rect.height()};
}

// A layer transform about the centre of a w x h view, as Qt's projective 2-D transform: the
// plane z = 0 seen through the 4 x 4 matrix (row vectors).
QTransform qtTransform(const ui::Transform3D& t, double w, double h) {
    const QTransform matrix{t.m11, t.m12, t.m14, t.m21, t.m22, t.m24, t.m41, t.m42, t.m44};
    return QTransform::fromTranslate(-w / 2, -h / 2) * matrix *
           QTransform::fromTranslate(w / 2, h / 2);
}

// A page that finds its relative pictures in its own folder, and nothing outside it.
class PageDocument final : public QTextDocument {
public:
    explicit PageDocument(QString folder) : m_folder{std::move(folder)} {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        // Relative names arrive resolved against the base folder; anything that leads out of
        // it, or to no local file, is not loaded.
        const QString wanted = name.isRelative()    ? m_folder + "/" + name.path()
                               : name.isLocalFile() ? name.toLocalFile()
                                                    : QString{};
        const QString path = QFileInfo{wanted}.canonicalFilePath();
        const QString root = QFileInfo{m_folder}.canonicalFilePath() + "/";
        if (wanted.isEmpty() || path.isEmpty() || !path.startsWith(root)) {
            return {};
        }
        if (type == QTextDocument::ImageResource) {
            QImage image{path};
            return image.isNull() ? QVariant{} : QVariant{image};
        }
        return QTextDocument::loadResource(type, QUrl::fromLocalFile(path));
    }

private:
    QString m_folder;
};

// What the simulated camera sees: sky over ground split at the horizon, with a compass scale
// along it, 30 points a degree across and a thirtieth of the height a degree up and down,
// turned by the roll.
void paintCameraPicture(QPainter& painter, const QRectF& frame) {
    const auto& device = ui::SimulatedDevice::shared();
    const double w = frame.width();
    const double h = frame.height();
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.translate(frame.center());
    painter.rotate(-device.roll());
    const double horizon = device.tilt() * h / 30.0;
    const double reach = std::hypot(w, h); // covers the frame at any roll

    QLinearGradient sky{0, -reach, 0, horizon};
    sky.setColorAt(0, QColor{70, 120, 190});
    sky.setColorAt(1, QColor{185, 215, 240});
    painter.fillRect(QRectF{-reach, -reach, 2 * reach, reach + horizon}, sky);
    QLinearGradient ground{0, horizon, 0, reach};
    ground.setColorAt(0, QColor{120, 140, 90});
    ground.setColorAt(1, QColor{60, 80, 45});
    painter.fillRect(QRectF{-reach, horizon, 2 * reach, reach}, ground);

    painter.setPen(QPen{QColor{255, 255, 255, 200}, 1});
    painter.drawLine(QPointF{-reach, horizon}, QPointF{reach, horizon});
    QFont font{systemFontFamily};
    font.setPixelSize(12);
    painter.setFont(font);
    const double heading = device.cameraHeading();
    const int span = static_cast<int>(reach / 30.0) + 1;
    for (int step = -span; step <= span; ++step) {
        const int degree = ((static_cast<int>(std::floor(heading)) + step) % 360 + 360) % 360;
        const double x = (std::floor(heading) + step - heading) * 30.0;
        const bool labelled = degree % 5 == 0;
        painter.drawLine(QPointF{x, horizon - (labelled ? 10 : 4)}, QPointF{x, horizon});
        if (labelled) {
            static const char* cardinals[] = {"N", "E", "S", "W"};
            const QString text =
                degree % 90 == 0 ? QString{cardinals[degree / 90]} : QString::number(degree);
            painter.drawText(QRectF{x - 20, horizon - 28, 40, 16}, Qt::AlignCenter, text);
        }
    }
    painter.restore();
}

} // namespace

QImage Painter::render(ui::Window& window) {
    const auto size = window.frame().size;
    QImage image{static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height)),
                 QImage::Format_ARGB32_Premultiplied};
    image.fill(Qt::black);
    QPainter painter{&image};
    paint(painter, window);
    return image;
}

void Painter::paint(QPainter& painter, ui::Window& window) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    window.displayIfNeeded();
    paintView(painter, window);
    paintNavigationBar(painter, window);
    paintAlert(painter, window);
    paintSettingsPanel(painter, window);
    // Pages whose views have gone need no layout any more.
    std::erase_if(m_pages, [](const auto& entry) { return entry.second.view.expired(); });
}

void Painter::paintView(QPainter& painter, ui::View& view) {
    const double opacity = view.layer()->presentationOpacity();
    if (view.isHidden() || opacity <= 0.0) {
        return;
    }
    const auto frame = view.presentationFrame();
    painter.save();
    painter.translate(frame.minX(), frame.minY());
    const auto& transform = view.layer()->transform();
    if (!transform.isIdentity()) {
        painter.setTransform(qtTransform(transform, frame.width(), frame.height()), true);
    }
    painter.setOpacity(painter.opacity() * std::min(opacity, 1.0));
    const QRectF bounds{0, 0, frame.width(), frame.height()};
    if (view.clipsToBounds()) {
        painter.setClipRect(bounds, Qt::IntersectClip);
    }
    if (view.backgroundColor().alpha > 0) {
        painter.fillRect(bounds, qtColor(view.backgroundColor()));
    }
    paintContents(painter, view);
    for (const auto& sublayer : view.layer()->sublayers()) {
        paintLayer(painter, *sublayer);
    }
    const auto subviews = view.subviews();
    for (const auto& subview : subviews) {
        paintView(painter, *subview);
    }
    if (auto* map = dynamic_cast<mapkit::MapView*>(&view)) {
        paintCallout(painter, *map);
    }
    painter.restore();
}

void Painter::paintContents(QPainter& painter, ui::View& view) {
    const auto size = view.presentationFrame().size;
    const QRectF bounds{0, 0, size.width, size.height};
    if (auto* imageView = dynamic_cast<ui::ImageView*>(&view)) {
        const auto& image = imageView->image();
        if (!image || image->isEmpty()) {
            return;
        }
        QRectF target = bounds;
        if (imageView->contentMode() == ui::ContentMode::scaleAspectFill) {
            const auto natural = image->size();
            const double scale = std::max(size.width / natural.width, size.height / natural.height);
            const QSizeF filled{natural.width * scale, natural.height * scale};
            target = QRectF{
                QPointF{(size.width - filled.width()) / 2, (size.height - filled.height()) / 2},
                filled};
        }
        painter.drawImage(target, picture(*image));
    } else if (auto* label = dynamic_cast<ui::Label*>(&view)) {
        if (label->text().empty()) {
            return;
        }
        const QFont font = qtFont(label->font());
        painter.setFont(font);
        painter.setPen(qtColor(label->textColor()));
        const auto alignment = label->textAlignment() == ui::TextAlignment::center
                                   ? Qt::AlignHCenter
                               : label->textAlignment() == ui::TextAlignment::right ? Qt::AlignRight
                                                                                    : Qt::AlignLeft;
        const QString text = QFontMetricsF{font}.elidedText(QString::fromStdString(label->text()),
                                                            Qt::ElideRight, bounds.width());
        painter.drawText(bounds, static_cast<int>(alignment | Qt::AlignVCenter), text);
    } else if (auto* button = dynamic_cast<ui::Button*>(&view)) {
        if (auto image = button->currentBackgroundImage(); image && !image->isEmpty()) {
            painter.drawImage(bounds, picture(*image));
        }
    } else if (auto* page = dynamic_cast<ui::WebView*>(&view)) {
        paintPage(painter, *page);
    } else if (auto* map = dynamic_cast<mapkit::MapView*>(&view)) {
        paintMap(painter, *map);
    } else if (auto* pin = dynamic_cast<mapkit::AnnotationView*>(&view)) {
        paintAnnotationView(painter, *pin);
    }
}

void Painter::paintLayer(QPainter& painter, const ui::Layer& layer) {
    const QRectF frame = qtRect(layer.frame());
    if (auto* preview = dynamic_cast<const capture::VideoPreviewLayer*>(&layer)) {
        if (preview->session() && preview->session()->isDeliveringVideo()) {
            paintCameraPicture(painter, frame);
        } else {
            painter.fillRect(frame, Qt::black);
        }
    }
}

void Painter::paintPage(QPainter& painter, const ui::WebView& page) {
    if (page.html().empty()) {
        return;
    }
    const double width = page.bounds().width();
    auto& entry = m_pages[&page];
    auto self = std::dynamic_pointer_cast<const ui::WebView>(page.shared_from_this());
    if (!entry.document || entry.view.lock() != self || entry.loads != page.loadCount() ||
        entry.width != width) {
        auto document = std::make_unique<PageDocument>(QString::fromStdString(page.baseURL()));
        QFont font{systemFontFamily};
        font.setPixelSize(15);
        document->setDefaultFont(font);
        document->setBaseUrl(QUrl::fromLocalFile(QString::fromStdString(page.baseURL()) + "/"));
        document->setHtml(QString::fromStdString(page.html()));
        document->setTextWidth(width);
        // Qt's layout leaves out the bottom margin of the page's last block, which a browser
        // shows at the page's end: without it a page scrolled to its end would have its last
        // line almost on the window's edge.
        const double endMargin = document->lastBlock().blockFormat().bottomMargin();
        page.scrollView()->setContentSize({width, document->size().height() + endMargin});
        entry = Page{self, page.loadCount(), width, std::move(document)};
    }
    painter.save();
    const QRectF bounds = qtRect(page.bounds());
    painter.setClipRect(bounds, Qt::IntersectClip);
    const auto offset = page.scrollView()->contentOffset();
    painter.translate(-offset.x, -offset.y);
    entry.document->drawContents(&painter, bounds.translated(offset.x, offset.y));
    painter.restore();
}

void Painter::paintNavigationBar(QPainter& painter, ui::Window& window) {
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(window.rootViewController());
    if (!navigation || navigation->isNavigationBarHidden()) {
        return;
    }
    const QRectF bar{0, 0, window.frame().width(), ui::NavigationController::navigationBarHeight};
    painter.fillRect(bar, QColor{247, 247, 247, 240});
    painter.setPen(QColor{178, 178, 178});
    painter.drawLine(bar.bottomLeft(), bar.bottomRight());
}

void Painter::paintAlert(QPainter& painter, ui::Window& window) {
    auto alert = window.visibleAlert();
    if (!alert) {
        return;
    }
    const auto layout = window.alertLayout(*alert);
    painter.fillRect(qtRect(window.bounds()), QColor{0, 0, 0, 100});
    const QRectF box = qtRect(layout.box);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor{248, 248, 248, 245});
    painter.drawRoundedRect(box, 12, 12);
    painter.setPen(Qt::black);
    painter.setFont(qtFont(ui::AlertLayout::titleFont()));
    for (const auto& line : layout.titleLines) {
        painter.drawText(qtRect(line.frame), Qt::AlignCenter, QString::fromStdString(line.text));
    }
    painter.setFont(qtFont(ui::AlertLayout::messageFont()));
    for (const auto& line : layout.messageLines) {
        painter.drawText(qtRect(line.frame), Qt::AlignCenter, QString::fromStdString(line.text));
    }
    painter.setFont(qtFont(ui::AlertLayout::buttonFont()));
    const auto& titles = alert->buttonTitles();
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        const QRectF button = qtRect(layout.buttons[i]);
        painter.setPen(QColor{200, 200, 200});
        painter.drawLine(button.topLeft(), button.topRight());
        if (button.left() > box.left()) {
            painter.drawLine(button.topLeft(), button.bottomLeft());
        }
        painter.setPen(QColor{0, 122, 255});
        painter.drawText(button, Qt::AlignCenter, QString::fromStdString(titles[i]));
    }
}

void Painter::paintSettingsPanel(QPainter& painter, ui::Window& window) {
    if (!window.isSettingsPanelShown()) {
        return;
    }
    const auto size = window.frame().size;
    painter.fillRect(qtRect(window.bounds()), QColor{239, 239, 244});
    painter.setPen(Qt::black);
    painter.setFont(qtFont(ui::Font::boldSystemFontOfSize(20)));
    painter.drawText(QRectF{20, 20, size.width - 40, 36}, Qt::AlignLeft | Qt::AlignVCenter,
                     ui::SettingsPanel::title);
    painter.setFont(qtFont(ui::Font::systemFontOfSize(17)));
    for (const auto& row : ui::SettingsPanel::rows(size)) {
        const QRectF frame = qtRect(row.frame);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(frame, 8, 8);
        painter.setPen(Qt::black);
        painter.drawText(frame.adjusted(12, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(row.title));
        painter.setPen(QColor{110, 110, 115});
        painter.drawText(frame.adjusted(12, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(row.value));
    }
    const QRectF back = qtRect(ui::SettingsPanel::backButton(size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(back, 8, 8);
    painter.setPen(QColor{0, 122, 255});
    painter.drawText(back, Qt::AlignCenter, ui::SettingsPanel::backTitle);
}

const QImage& Painter::picture(const ui::Image& image) {
    const std::string key =
        image.path().string() + "#" + std::to_string(static_cast<int>(image.orientation()));
    auto found = m_pictures.find(key);
    if (found == m_pictures.end()) {
        QImage stored{QString::fromStdString(image.path().string())};
        QTransform turn;
        switch (image.orientation()) {
        case ui::ImageOrientation::down:
            turn.rotate(180);
            break;
        case ui::ImageOrientation::left:
            turn.rotate(-90);
            break;
        case ui::ImageOrientation::right:
            turn.rotate(90);
            break;
        case ui::ImageOrientation::up:
            break;
        }
        found = m_pictures.emplace(key, stored.transformed(turn)).first;
    }
    return found->second;
}

} // namespace shell
