#include "tests/resources/PngPixels.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <zlib.h>

namespace resourcestest {

namespace {

constexpr std::size_t channels = 4;

std::uint32_t bigEndian(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

std::uint8_t paeth(int left, int up, int upLeft) {
    const int guess = left + up - upLeft;
    const int toLeft = std::abs(guess - left);
    const int toUp = std::abs(guess - up);
    const int toUpLeft = std::abs(guess - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes each row's filter into `out`; `rows` holds each row's filter byte before its pixels.
bool unfilter(const std::vector<std::uint8_t>& rows, std::size_t stride, std::size_t height,
              std::vector<std::uint8_t>& out, std::string& error) {
    out.assign(stride * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t filter = rows[y * (stride + 1)];
        const std::uint8_t* in = &rows[y * (stride + 1) + 1];
        std::uint8_t* row = &out[y * stride];
        const std::uint8_t* above = y > 0 ? &out[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= channels ? row[i - channels] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= channels ? above[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = paeth(left, up, upLeft);
                break;
            default:
                error = "row " + std::to_string(y) + " has the unknown filter " +
                        std::to_string(filter);
                return false;
            }
            row[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return true;
}

} // namespace

std::optional<PngPixels> readPng(const std::filesystem::path& path, std::string& error) {
    std::ifstream in{path, std::ios::binary};
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>{in},
                                         std::istreambuf_iterator<char>{}};
    static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};
    if (file.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), file.begin())) {
        error = path.string() + " is not a PNG file";
        return std::nullopt;
    }
    PngPixels picture;
    std::vector<std::uint8_t> compressed;
    bool ended = false;
    for (std::size_t at = signature.size(); !ended;) {
        if (file.size() - at < 12) {
            error = path.string() + " ends inside a chunk";
            return std::nullopt;
        }
        const std::size_t length = bigEndian(&file[at]);
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                               file.begin() + static_cast<std::ptrdiff_t>(at) + 8);
        const std::size_t data = at + 8;
        if (file.size() - data < length + 4) {
            error = path.string() + ": the chunk " + type + " runs past the end";
            return std::nullopt;
        }
        if (type == "IHDR") {
            if (length != 13) {
                error = path.string() + ": a header of " + std::to_string(length) + " bytes";
                return std::nullopt;
            }
            picture.width = static_cast<int>(bigEndian(&file[data]));
            picture.height = static_cast<int>(bigEndian(&file[data + 4]));
            // Bit depth, colour type, compression, filter method, interlacing.
            if (file[data + 8] != 8 || file[data + 9] != 6 || file[data + 12] != 0) {
                error = path.string() + " is not 8-bit RGBA without interlacing";
                return std::nullopt;
            }
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), file.begin() + static_cast<std::ptrdiff_t>(data),
                              file.begin() + static_cast<std::ptrdiff_t>(data + length));
        } else if (type == "IEND") {
            ended = true;
        }
        at = data + length + 4;
    }
    if (picture.width <= 0 || picture.height <= 0 || picture.width > 1 << 16 ||
        picture.height > 1 << 16) {
        error = path.string() + " has no header or a size out of range";
        return std::nullopt;
    }
    const std::size_t stride = static_cast<std::size_t>(picture.width) * channels;
    const std::size_t height = static_cast<std::size_t>(picture.height);
    std::vector<std::uint8_t> rows((stride + 1) * height);
    uLongf inflated = static_cast<uLongf>(rows.size());
    const int result = ::uncompress(rows.data(), &inflated, compressed.data(),
                                    static_cast<uLong>(compressed.size()));
    if (result != Z_OK || inflated != rows.size()) {
        error = path.string() + ": its pixel data does not inflate to its size (zlib " +
                std::to_string(result) + ")";
        return std::nullopt;
    }
    if (!unfilter(rows, stride, height, picture.rgba, error)) {
        error = path.string() + ": " + error;
        return std::nullopt;
    }
    return picture;
}

} // namespace resourcestest
