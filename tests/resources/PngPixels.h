#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace resourcestest {

// The pixels of a PNG file as the bundle's pictures are written: 8 bits a channel, RGBA, not
// interlaced. Rows top first, four bytes a pixel.
struct PngPixels {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> rgba;

    std::uint8_t alpha(int x, int y) const {
        return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                        4 +
                    3];
    }
};

// Nothing, with the reason in `error`, for a file that is not such a picture.
std::optional<PngPixels> readPng(const std::filesystem::path& path, std::string& error);

} // namespace resourcestest
