#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace testsupport {

// The start of a PNG file: its signature and header chunk, all that a picture's size is read
// from. Tests use it for pictures of chosen sizes.
inline void writePngHeader(const std::filesystem::path& path, std::uint32_t width,
                           std::uint32_t height) {
    std::ofstream out{path, std::ios::binary};
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    out.write(reinterpret_cast<const char*>(signature), sizeof signature);
    for (const std::uint32_t value : {width, height}) {
        const unsigned char bytes[] = {
            static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // Bit depth 8, RGBA, default compression, filter and interlacing.
    const unsigned char rest[] = {8, 6, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(rest), sizeof rest);
}

} // namespace testsupport
