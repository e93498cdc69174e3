#include "platform/ui/Image.h"

#include "platform/ui/ImageView.h"
#include "tests/support/ScopedHome.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// The first bytes of a PNG file: what the image reads of it.
void writePngHeader(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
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
    const unsigned char rest[] = {8, 6, 0, 0, 0};
    out.write(reinterpret_cast<const char*>(rest), sizeof rest);
}

TEST(ImageTest, SizeIsInPointsByTheFileNamesScaleAndTurnsWithItsOrientation) {
    testsupport::ScopedDirectory folder;
    const auto path = folder.path() / "splash_750x1334@2x.png";
    writePngHeader(path, 750, 1334);
    auto image = ui::Image::imageWithContentsOfFile(path);
    EXPECT_EQ(image->scale(), 2.0);
    EXPECT_EQ(image->size(), (ui::Size{375, 667}));

    auto turned = image->withScale(3.0, ui::ImageOrientation::left);
    EXPECT_EQ(turned->size(), (ui::Size{1334 / 3.0, 250}));
    EXPECT_EQ(turned->path(), path);
    EXPECT_EQ(image->withScale(1.0, ui::ImageOrientation::down)->size(), (ui::Size{750, 1334}));
}

TEST(ImageTest, APictureThatIsMissingOrNotAPngIsEmptyAndHasNoSize) {
    testsupport::ScopedDirectory folder;
    { std::ofstream{folder.path() / "text.png"} << "not a picture at all, though long enough"; }
    for (const auto& path : {folder.path() / "absent.png", folder.path() / "text.png"}) {
        auto image = ui::Image::imageWithContentsOfFile(path);
        EXPECT_TRUE(image->isEmpty());
        EXPECT_EQ(image->size(), (ui::Size{0, 0}));
        EXPECT_TRUE(image->withScale(2, ui::ImageOrientation::left)->isEmpty());
    }
    EXPECT_EQ(ui::Image::imageNamed("no-such-picture.png")->size(), (ui::Size{0, 0}));
    EXPECT_EQ(ui::ImageView::createWithImage(ui::Image::imageNamed("no-such-picture.png"))->frame(),
              ui::Rect{});
}

TEST(ImageTest, AnImageViewMadeWithAPictureTakesItsSize) {
    testsupport::ScopedDirectory folder;
    const auto path = folder.path() / "icon.png";
    writePngHeader(path, 40, 30);
    auto view = ui::ImageView::createWithImage(ui::Image::imageWithContentsOfFile(path));
    EXPECT_EQ(view->frame(), ui::makeRect(0, 0, 40, 30));
    EXPECT_EQ(view->contentMode(), ui::ContentMode::scaleToFill);
}

} // namespace
