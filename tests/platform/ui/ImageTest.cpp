#include "platform/ui/Image.h"

#include "platform/ui/ImageView.h"
#include "tests/support/PngHeader.h"
#include "tests/support/ScopedHome.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using testsupport::writePngHeader;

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
