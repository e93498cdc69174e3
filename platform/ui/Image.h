#pragma once

#include "platform/ui/Geometry.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ui {

// How the stored pixels are turned for display: Down half a turn, Left a quarter turn
// anticlockwise, Right a quarter turn clockwise.
enum class ImageOrientation { up = 0, down = 1, left = 2, right = 3 };

// A PNG picture from the bundle with its scale (pixels per point) and orientation. Images are
// never null: a picture that is not found is an empty image of size 0 x 0.
class Image {
public:
    // The bundle's file of that name (".png" is added to a name without it); the scale is the
    // file name's "@2x" or "@3x" mark, else 1. Main thread only; images are cached by name.
    static std::shared_ptr<Image> imageNamed(const std::string& name);
    // The picture of the PNG file, or an empty image when it cannot be read.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::filesystem::path& path);

    // A new image over the same pixels with another scale and orientation.
    std::shared_ptr<Image> withScale(double scale, ImageOrientation orientation) const;

    bool isEmpty() const { return m_path.empty(); }
    const std::filesystem::path& path() const { return m_path; }
    // Stored pixels, before the orientation turns them.
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    double scale() const { return m_scale; }
    ImageOrientation orientation() const { return m_orientation; }
    // Points, as displayed: a quarter turn swaps width and height.
    Size size() const;

private:
    Image() = default;

    std::filesystem::path m_path;
    int m_pixelWidth{0};
    int m_pixelHeight{0};
    double m_scale{1.0};
    ImageOrientation m_orientation{ImageOrientation::up};
};

} // namespace ui
