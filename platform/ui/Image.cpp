#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"

#include <array>
#include <fstream>
#include <map>
#include <regex>

namespace ui {

namespace {

std::uint32_t bigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

double scaleOfName(const std::string& fileName) {
    static const std::regex mark{R"(@([23])x\.[A-Za-z]+$)"};
    std::smatch match;
    return std::regex_search(fileName, match, mark) ? std::stod(match[1].str()) : 1.0;
}

} // namespace

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::filesystem::path& path) {
    std::shared_ptr<Image> image{new Image};
    std::ifstream in{path, std::ios::binary};
    // The signature, then the IHDR chunk: length, type, width, height.
    std::array<unsigned char, 24> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return image;
    }
    static constexpr std::array<unsigned char, 8> signature{0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1A, '\n'};
    if (!std::equal(signature.begin(), signature.end(), header.begin()) ||
        std::string(header.begin() + 12, header.begin() + 16) != "IHDR") {
        return image;
    }
    const auto width = bigEndian(&header[16]);
    const auto height = bigEndian(&header[20]);
    if (width == 0 || height == 0 || width > 1u << 16 || height > 1u << 16) {
        return image;
    }
    image->m_path = path;
    image->m_pixelWidth = static_cast<int>(width);
    image->m_pixelHeight = static_cast<int>(height);
    image->m_scale = scaleOfName(path.filename().string());
    return image;
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Image>> cache;
    if (auto found = cache.find(name); found != cache.end()) {
        return found->second;
    }
    const auto& bundle = foundation::Bundle::mainBundle();
    auto path = bundle.pathForResource(name, "");
    if (!path && std::filesystem::path{name}.extension().empty()) {
        path = bundle.pathForResource(name, "png");
    }
    auto image = path ? imageWithContentsOfFile(*path) : std::shared_ptr<Image>{new Image};
    cache.emplace(name, image);
    return image;
}

std::shared_ptr<Image> Image::withScale(double scale, ImageOrientation orientation) const {
    std::shared_ptr<Image> image{new Image{*this}};
    if (!isEmpty()) {
        image->m_scale = scale > 0 ? scale : 1.0;
        image->m_orientation = orientation;
    }
    return image;
}

Size Image::size() const {
    const Size stored{m_pixelWidth / m_scale, m_pixelHeight / m_scale};
    const bool quarterTurn =
        m_orientation == ImageOrientation::left || m_orientation == ImageOrientation::right;
    return quarterTurn ? Size{stored.height, stored.width} : stored;
}

} // namespace ui
