#include "platform/shell/MapPainting.h"

#include "platform/mapkit/CalloutPlacement.h"
#include "platform/mapkit/MapView.h"
#include "platform/shell/Painter.h"
#include "platform/shell/QtText.h"
#include "platform/ui/Image.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace shell {

namespace {

// There are no map tiles without a network: a plain ground with lines of latitude and
// longitude, a few of them across the view at any zoom, tells where the map stands.
const QColor kGround{232, 238, 240};
const QColor kGraticule{196, 208, 216};
const QColor kGraticuleText{120, 136, 148};

// The step in degrees that puts at most about six lines across a span.
double graticuleStep(double span) {
    static const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2, 0.5,
                                   1.0,   2.0,   5.0,   10.0, 15.0, 30.0, 45.0, 90.0};
    for (double step : steps) {
        if (span / step <= 6.0) {
            return step;
        }
    }
    return 90.0;
}

QString degrees(double value, double step, char positive, char negative) {
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return QString::number(std::abs(value), 'f', decimals) + QChar{0x00B0} +
           QChar{value < 0 ? negative : positive};
}

// The part of its picture that a pin draws, as fractions of the picture: a drop pin stands in
// the upper half of its picture, its tip on the place, so its callout points at the pin and not
// at the clear half. Each picture is read once, on the main thread as all painting is, since
// the callout is placed again at every paint and every description.
ui::Rect drawnFraction(const ui::Image& image) {
    static std::map<std::string, ui::Rect> known;
    const auto path = image.path().string();
    if (const auto found = known.find(path); found != known.end()) {
        return found->second;
    }
    const QImage picture{QString::fromStdString(path)};
    const QRect extent = opaqueExtent(picture);
    const double width = picture.width();
    const double height = picture.height();
    const auto fraction = extent.isEmpty()
                              ? ui::makeRect(0, 0, 1, 1)
                              : ui::makeRect(extent.left() / width, extent.top() / height,
                                             extent.width() / width, extent.height() / height);
    return known.emplace(path, fraction).first->second;
}

ui::Rect drawnPart(const ui::Rect& frame, const ui::Image& image) {
    const auto part = drawnFraction(image);
    return ui::makeRect(frame.minX() + part.minX() * frame.width(),
                        frame.minY() + part.minY() * frame.height(), part.width() * frame.width(),
                        part.height() * frame.height());
}

} // namespace

QRect opaqueExtent(const QImage& picture) {
    int left = picture.width();
    int right = -1;
    int top = picture.height();
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < left ? QRect{} : QRect{QPoint{left, top}, QPoint{right, bottom}};
}

void Painter::paintMap(QPainter& painter, const mapkit::MapView& map) {
    const auto size = map.bounds().size;
    const QRectF bounds{0, 0, size.width, size.height};
    painter.fillRect(bounds, kGround);
    const auto rect = map.visibleMapRect();
    const auto northWest = mapkit::coordinateForMapPoint(rect.origin);
    const auto southEast = mapkit::coordinateForMapPoint({rect.maxX(), rect.maxY()});
    if (!std::isfinite(northWest.latitude) || !std::isfinite(southEast.latitude)) {
        return;
    }

    QFont font{systemFontFamily};
    font.setPixelSize(10);
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics{font};
    const auto uncovered = map.uncoveredBounds();
    const QRectF area{uncovered.minX(), uncovered.minY(), uncovered.width(), uncovered.height()};
    // A label is written by its line where it lies wholly in the part of the map that nothing
    // lies over, so that the bar cuts none, and clear of the labels written before it: in the
    // first of its places (top left corners) that is. One that fits nowhere is left out.
    std::vector<QRectF> written;
    const auto drawLabel = [&](const QString& text, std::initializer_list<QPointF> corners) {
        const QSizeF extent{metrics.horizontalAdvance(text), metrics.height()};
        for (const QPointF& corner : corners) {
            const QRectF place{corner, extent};
            if (area.contains(place) &&
                std::none_of(written.begin(), written.end(),
                             [&](const QRectF& other) { return other.intersects(place); })) {
                painter.drawText(QPointF{place.left(), place.top() + metrics.ascent()}, text);
                written.push_back(place);
                return;
            }
        }
    };
    const double lonStep = graticuleStep(southEast.longitude - northWest.longitude);
    for (double lon = std::ceil(northWest.longitude / lonStep) * lonStep;
         lon <= southEast.longitude; lon += lonStep) {
        const double x =
            map.pointForMapPoint(mapkit::mapPointForCoordinate({northWest.latitude, lon})).x;
        painter.setPen(QPen{kGraticule, 1});
        painter.drawLine(QPointF{x, 0}, QPointF{x, size.height});
        painter.setPen(kGraticuleText);
        // Along the bottom, right of the line, else left of it.
        const QString text = degrees(lon, lonStep, 'E', 'W');
        const double top = uncovered.maxY() - 4 - metrics.ascent();
        drawLabel(text,
                  {QPointF{x + 3, top}, QPointF{x - 3 - metrics.horizontalAdvance(text), top}});
    }
    const double latStep = graticuleStep(northWest.latitude - southEast.latitude);
    for (double lat = std::ceil(southEast.latitude / latStep) * latStep; lat <= northWest.latitude;
         lat += latStep) {
        const double y =
            map.pointForMapPoint(mapkit::mapPointForCoordinate({lat, northWest.longitude})).y;
        painter.setPen(QPen{kGraticule, 1});
        painter.drawLine(QPointF{0, y}, QPointF{size.width, y});
        painter.setPen(kGraticuleText);
        // At the left, above the line, else below it.
        const double left = uncovered.minX() + 4;
        drawLabel(degrees(lat, latStep, 'N', 'S'),
                  {QPointF{left, y - 3 - metrics.ascent()}, QPointF{left, y + 3}});
    }
    painter.restore();
}

void Painter::paintAnnotationView(QPainter& painter, const mapkit::AnnotationView& view) {
    const auto size = view.presentationFrame().size;
    const QRectF bounds{0, 0, size.width, size.height};
    painter.save();
    switch (view.marker()) {
    case mapkit::AnnotationView::Marker::picture:
        if (view.image() && !view.image()->isEmpty()) {
            painter.drawImage(bounds, picture(*view.image()));
        }
        break;
    case mapkit::AnnotationView::Marker::pin: {
        // A round head on a stem; the head's centre stands on the place.
        const QPointF head{size.width / 2, size.height / 2};
        const double radius = std::min(size.width, size.height) / 2 - 2;
        painter.setPen(QPen{QColor{120, 20, 20}, 1.5});
        painter.drawLine(head, QPointF{head.x(), size.height});
        painter.setBrush(QColor{220, 45, 40});
        painter.drawEllipse(head, radius, radius);
        break;
    }
    case mapkit::AnnotationView::Marker::userLocation: {
        const QPointF centre{size.width / 2, size.height / 2};
        const double radius = std::min(size.width, size.height) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, radius, radius);
        painter.setBrush(QColor{0, 122, 255});
        painter.drawEllipse(centre, radius - 3, radius - 3);
        break;
    }
    }
    painter.restore();
}

namespace {

// The selected pin's callout as it is drawn: its lines, their fonts and where it stands.
struct CalloutLook {
    QString title;
    QString subtitle;
    QFont titleFont;
    QFont subtitleFont;
    mapkit::CalloutPlacement placement;
    static constexpr double padding = 8;
};

std::optional<CalloutLook> calloutLook(const mapkit::MapView& map) {
    const auto selected = map.selectedAnnotations();
    if (selected.empty()) {
        return std::nullopt;
    }
    const auto view = map.viewForAnnotation(*selected.front());
    if (!view || !view->showsCallout()) {
        return std::nullopt;
    }
    CalloutLook look;
    look.title = QString::fromStdString(view->annotation()->title().value_or(""));
    look.subtitle = QString::fromStdString(view->annotation()->subtitle().value_or(""));
    look.titleFont = QFont{systemFontFamily};
    look.titleFont.setPixelSize(15);
    look.titleFont.setBold(true);
    look.subtitleFont = QFont{systemFontFamily};
    look.subtitleFont.setPixelSize(12);
    const QFontMetricsF titleMetrics{look.titleFont};
    const QFontMetricsF subtitleMetrics{look.subtitleFont};

    const double padding = CalloutLook::padding;
    const double width =
        std::max({titleMetrics.horizontalAdvance(look.title),
                  look.subtitle.isEmpty() ? 0.0 : subtitleMetrics.horizontalAdvance(look.subtitle),
                  40.0}) +
        2 * padding;
    const double height = 2 * padding + titleMetrics.height() +
                          (look.subtitle.isEmpty() ? 0.0 : subtitleMetrics.height() + 2);
    auto pin = map.presentationFrameOfView(*view);
    if (view->marker() == mapkit::AnnotationView::Marker::picture && view->image() &&
        !view->image()->isEmpty()) {
        pin = drawnPart(pin, *view->image());
    }
    look.placement = mapkit::placeCallout({width, height}, pin, map.uncoveredBounds());
    return look;
}

} // namespace

std::optional<ShownCallout> shownCallout(const mapkit::MapView& map) {
    const auto look = calloutLook(map);
    if (!look) {
        return std::nullopt;
    }
    return ShownCallout{look->placement.box, look->title.toStdString(),
                        look->subtitle.toStdString()};
}

void Painter::paintCallout(QPainter& painter, const mapkit::MapView& map) {
    const auto look = calloutLook(map);
    if (!look) {
        return;
    }
    const auto& placement = look->placement;
    const QRectF box{placement.box.minX(), placement.box.minY(), placement.box.width(),
                     placement.box.height()};
    using P = mapkit::CalloutPlacement;
    // The pointer's base lies just inside the box, on the side that faces the pin.
    const double base = placement.below ? box.top() + 1 : box.bottom() - 1;

    QPainterPath bubble;
    bubble.addRoundedRect(box, P::cornerRadius, P::cornerRadius);
    QPainterPath pointer;
    pointer.moveTo(placement.baseX - P::pointerHalfWidth, base);
    pointer.lineTo(placement.tip.x, placement.tip.y);
    pointer.lineTo(placement.baseX + P::pointerHalfWidth, base);
    pointer.closeSubpath();
    painter.save();
    painter.setPen(QPen{QColor{0, 0, 0, 60}, 1});
    painter.setBrush(QColor{255, 255, 255, 245});
    painter.drawPath(bubble.united(pointer));
    painter.setPen(Qt::black);
    painter.setFont(look->titleFont);
    const QFontMetricsF titleMetrics{look->titleFont};
    const QFontMetricsF subtitleMetrics{look->subtitleFont};
    const double padding = CalloutLook::padding;
    const QRectF titleLine{box.left() + padding, box.top() + padding, box.width() - 2 * padding,
                           titleMetrics.height()};
    painter.drawText(titleLine, Qt::AlignHCenter | Qt::AlignVCenter,
                     titleMetrics.elidedText(look->title, Qt::ElideRight, titleLine.width()));
    if (!look->subtitle.isEmpty()) {
        painter.setPen(QColor{90, 90, 95});
        painter.setFont(look->subtitleFont);
        const QRectF subtitleLine{titleLine.left(), titleLine.bottom() + 2, titleLine.width(),
                                  subtitleMetrics.height()};
        painter.drawText(
            subtitleLine, Qt::AlignHCenter | Qt::AlignVCenter,
            subtitleMetrics.elidedText(look->subtitle, Qt::ElideRight, subtitleLine.width()));
    }
    painter.restore();
}

} // namespace shell
