// The bundle's pictures as drawn: where their opaque pixels stand, which is what the camera
// view and the map rely on when they place a picture by its middle. Measured as the painter
// measures them.

#include "platform/shell/MapPainting.h"

#include <QColor>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

QImage picture(const std::string& name) {
    const auto path = std::filesystem::path{TF_BUNDLE_SOURCE_DIR} / name;
    QImage image{QString::fromStdString(path.string())};
    EXPECT_FALSE(image.isNull()) << path << " cannot be read as a picture";
    return image;
}

// Pixel x spans x to x + 1: the middle of the columns and rows of the extent.
double middleX(const QRect& extent) {
    return extent.left() + extent.width() / 2.0;
}
double middleY(const QRect& extent) {
    return extent.top() + extent.height() / 2.0;
}

// Where the picture's weight lies from left to right, each pixel counted by its opacity.
double opaqueBalanceX(const QImage& pixels) {
    double weight = 0;
    double moment = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            weight += qAlpha(pixels.pixel(x, y));
            moment += qAlpha(pixels.pixel(x, y)) * (x + 0.5);
        }
    }
    return weight > 0 ? moment / weight : -1;
}

// A marker is placed with its middle on the point's direction and its labels are centred under
// the icon's middle: the mast and the dish must stand there, not just somewhere in the band.
TEST(BundlePictures, MarkerIconsStandOnTheMiddleOfTheirPicture) {
    for (const char* name : {"icon_transmitter.png", "icon_satellite.png"}) {
        SCOPED_TRACE(name);
        const auto pixels = picture(name);
        const QRect extent = shell::opaqueExtent(pixels);
        ASSERT_FALSE(extent.isEmpty());
        const double middle = pixels.width() / 2.0;
        EXPECT_NEAR(middleX(extent), middle, 1.0)
            << "opaque from column " << extent.left() << " to " << extent.right();
        EXPECT_NEAR(opaqueBalanceX(pixels), middle, 1.0);
    }
}

// The map centres a pin's picture on its place: the drop pin's tip must be on the picture's
// middle row and column, with nothing drawn below it.
TEST(BundlePictures, TheSingleTransmitterPinsTipIsThePicturesCentre) {
    const auto pixels = picture("icon_singleTransmitter.png");
    const QRect extent = shell::opaqueExtent(pixels);
    ASSERT_FALSE(extent.isEmpty());
    EXPECT_NEAR(extent.bottom(), pixels.height() / 2.0, 1.0)
        << "the lowest opaque row of " << pixels.height();
    // The tip itself: the opaque pixels of the lowest row.
    double weight = 0;
    double moment = 0;
    for (int x = 0; x < pixels.width(); ++x) {
        weight += qAlpha(pixels.pixel(x, extent.bottom()));
        moment += qAlpha(pixels.pixel(x, extent.bottom())) * (x + 0.5);
    }
    ASSERT_GT(weight, 0);
    EXPECT_NEAR(moment / weight, pixels.width() / 2.0, 1.0);
    EXPECT_NEAR(middleX(extent), pixels.width() / 2.0, 1.0);
}

// The cluster's disc stands on its place, and its count is centred on the picture.
TEST(BundlePictures, TheClusterDiscIsCentred) {
    const auto pixels = picture("icon_cluster.png");
    const QRect extent = shell::opaqueExtent(pixels);
    ASSERT_FALSE(extent.isEmpty());
    EXPECT_NEAR(middleX(extent), pixels.width() / 2.0, 1.0);
    EXPECT_NEAR(middleY(extent), pixels.height() / 2.0, 1.0);
}

} // namespace

// The map writes a cluster's count over its disc, so the map's picture has nothing written in
// its middle; the help page, which tells that a cluster shows its count, shows one with it.
TEST(BundlePictures, OnlyTheHelpPagesClusterHasACountDrawnIn) {
    struct Case {
        const char* name;
        bool counted;
    };
    for (const Case& c : {Case{"icon_cluster.png", false}, Case{"help_cluster.png", true}}) {
        SCOPED_TRACE(c.name);
        const auto pixels = picture(c.name);
        ASSERT_FALSE(pixels.isNull());
        // The disc's middle: blue, but for the white strokes of a count.
        int white = 0;
        for (int y = pixels.height() / 2 - 6; y < pixels.height() / 2 + 6; ++y) {
            for (int x = pixels.width() / 2 - 6; x < pixels.width() / 2 + 6; ++x) {
                const QColor colour = pixels.pixelColor(x, y);
                white += colour.alpha() > 200 && colour.lightness() > 200;
            }
        }
        EXPECT_EQ(white > 4, c.counted) << white << " white pixels in the middle";
    }
}
