// The bundle's pictures as drawn: where their opaque pixels stand, which is what the camera
// view and the map rely on when they place a picture by its middle.

#include "tests/resources/PngPixels.h"

#include <gtest/gtest.h>

namespace {

using resourcestest::PngPixels;

PngPixels picture(const std::string& name) {
    std::string error;
    auto pixels = resourcestest::readPng(std::filesystem::path{TF_BUNDLE_SOURCE_DIR} / name, error);
    EXPECT_TRUE(pixels) << error;
    return pixels.value_or(PngPixels{});
}

// The rows and columns that hold a pixel that is not clear: first and last of each.
struct Extent {
    int left{0};
    int right{-1};
    int top{0};
    int bottom{-1};

    bool empty() const { return right < left; }
    // Pixel x spans x to x + 1: the middle of the columns from left to right.
    double middleX() const { return (left + right + 1) / 2.0; }
    double middleY() const { return (top + bottom + 1) / 2.0; }
};

Extent opaqueExtent(const PngPixels& pixels) {
    Extent extent{pixels.width, -1, pixels.height, -1};
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            if (pixels.alpha(x, y) > 0) {
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
            }
        }
    }
    return extent;
}

// Where the picture's weight lies from left to right, each pixel counted by its opacity.
double opaqueBalanceX(const PngPixels& pixels) {
    double weight = 0;
    double moment = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            weight += pixels.alpha(x, y);
            moment += pixels.alpha(x, y) * (x + 0.5);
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
        const auto extent = opaqueExtent(pixels);
        ASSERT_FALSE(extent.empty());
        const double middle = pixels.width / 2.0;
        EXPECT_NEAR(extent.middleX(), middle, 1.0)
            << "opaque from column " << extent.left << " to " << extent.right;
        EXPECT_NEAR(opaqueBalanceX(pixels), middle, 1.0);
    }
}

// The map centres a pin's picture on its place: the drop pin's tip must be on the picture's
// middle row and column, with nothing drawn below it.
TEST(BundlePictures, TheSingleTransmitterPinsTipIsThePicturesCentre) {
    const auto pixels = picture("icon_singleTransmitter.png");
    const auto extent = opaqueExtent(pixels);
    ASSERT_FALSE(extent.empty());
    EXPECT_NEAR(extent.bottom, pixels.height / 2.0, 1.0)
        << "the lowest opaque row of " << pixels.height;
    // The tip itself: the opaque pixels of the lowest row.
    double weight = 0;
    double moment = 0;
    for (int x = 0; x < pixels.width; ++x) {
        weight += pixels.alpha(x, extent.bottom);
        moment += pixels.alpha(x, extent.bottom) * (x + 0.5);
    }
    ASSERT_GT(weight, 0);
    EXPECT_NEAR(moment / weight, pixels.width / 2.0, 1.0);
    EXPECT_NEAR(extent.middleX(), pixels.width / 2.0, 1.0);
}

// The cluster's disc stands on its place, and its count is centred on the picture.
TEST(BundlePictures, TheClusterDiscIsCentred) {
    const auto pixels = picture("icon_cluster.png");
    const auto extent = opaqueExtent(pixels);
    ASSERT_FALSE(extent.empty());
    EXPECT_NEAR(extent.middleX(), pixels.width / 2.0, 1.0);
    EXPECT_NEAR(extent.middleY(), pixels.height / 2.0, 1.0);
}

} // namespace
