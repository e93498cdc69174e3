#include "platform/shell/Painter.h"

#include "OffscreenGui.h"
#include "platform/capture/VideoPreviewLayer.h"
#include "platform/mapkit/CalloutPlacement.h"
#include "platform/mapkit/MapView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ui::Color;
using ui::makeRect;

// The painter draws offscreen: no display is needed.
class PainterTest : public testing::Test {
protected:
    static void SetUpTestSuite() { shelltest::OffscreenGui::start(); }
    static void TearDownTestSuite() { shelltest::OffscreenGui::stop(); }

    std::shared_ptr<ui::View> addView(const ui::Rect& frame, const Color& color) {
        auto view = ui::View::create(frame);
        view->setBackgroundColor(color);
        m_screen->addSubview(view);
        return view;
    }

    static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

    testsupport::FakeClock m_clock;
    std::shared_ptr<ui::Window> m_window{ui::Window::create(makeRect(0, 0, 200, 100))};
    std::shared_ptr<ui::ViewController> m_root{ui::ViewController::create()};
    std::shared_ptr<ui::View> m_screen;
    shell::Painter m_painter;

    void SetUp() override {
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        m_screen = m_root->view();
    }
};

TEST_F(PainterTest, ColoursAlphaHidingAndClippingShowAsTheModelSays) {
    m_screen->setBackgroundColor(Color::white());
    addView(makeRect(10, 10, 40, 40), Color::rgba(1, 0, 0));
    addView(makeRect(10, 10, 40, 40), Color::rgba(0, 1, 0))->setHidden(true);
    addView(makeRect(60, 10, 40, 40), Color::rgba(0, 0, 1))->setAlpha(0.5);
    auto clipping = addView(makeRect(110, 10, 20, 20), Color::rgba(0, 0, 0));
    clipping->setClipsToBounds(true);
    auto child = ui::View::create(makeRect(0, 0, 60, 60));
    child->setBackgroundColor(Color::rgba(1, 1, 0));
    clipping->addSubview(child);

    const QImage image = m_painter.render(*m_window);
    EXPECT_EQ(at(image, 30, 30), QColor(255, 0, 0));
    const QColor blended = at(image, 80, 30);
    EXPECT_NEAR(blended.red(), 127, 2);
    EXPECT_NEAR(blended.green(), 127, 2);
    EXPECT_EQ(blended.blue(), 255);
    EXPECT_EQ(at(image, 120, 20), QColor(255, 255, 0));   // inside the clipping view
    EXPECT_EQ(at(image, 140, 40), QColor(255, 255, 255)); // the child's overflow is cut off
    EXPECT_EQ(at(image, 5, 5), QColor(255, 255, 255));
}

TEST_F(PainterTest, PicturesShowTurnedByTheirOrientationAndFilledByTheirContentMode) {
    testsupport::ScopedDirectory folder;
    const auto path = folder.path() / "halves.png";
    QImage halves{40, 20, QImage::Format_RGB32};
    halves.fill(Qt::red);
    for (int y = 0; y < 20; ++y) {
        for (int x = 20; x < 40; ++x) {
            halves.setPixelColor(x, y, Qt::blue);
        }
    }
    ASSERT_TRUE(halves.save(QString::fromStdString(path.string())));
    auto picture = ui::Image::imageWithContentsOfFile(path);

    // Half a turn: blue on the left.
    auto turned = ui::ImageView::create(makeRect(0, 0, 40, 20));
    turned->setImage(picture->withScale(1, ui::ImageOrientation::down));
    m_screen->addSubview(turned);
    // Stretched into a square: still half and half.
    auto stretched = ui::ImageView::create(makeRect(50, 0, 40, 40));
    stretched->setImage(picture);
    m_screen->addSubview(stretched);
    // Aspect fill of a 20 x 20 clipping view: the middle, one colour each side of the centre.
    auto filled = ui::ImageView::create(makeRect(100, 0, 20, 20));
    filled->setImage(picture);
    filled->setContentMode(ui::ContentMode::scaleAspectFill);
    filled->setClipsToBounds(true);
    m_screen->addSubview(filled);
    m_screen->setBackgroundColor(Color::white());

    const QImage image = m_painter.render(*m_window);
    EXPECT_EQ(at(image, 5, 10), QColor(0, 0, 255));
    EXPECT_EQ(at(image, 35, 10), QColor(255, 0, 0));
    EXPECT_EQ(at(image, 55, 35), QColor(255, 0, 0));
    EXPECT_EQ(at(image, 85, 35), QColor(0, 0, 255));
    EXPECT_EQ(at(image, 102, 18), QColor(255, 0, 0));
    EXPECT_EQ(at(image, 118, 18), QColor(0, 0, 255));
    EXPECT_EQ(at(image, 125, 10), QColor(255, 255, 255));
}

TEST_F(PainterTest, LabelsDrawTheirTextInRealFontsAndFitIt) {
    m_screen->setBackgroundColor(Color::black());
    auto label = ui::Label::create(makeRect(10, 10, 0, 0));
    label->setText("MMMM");
    label->setTextColor(Color::white());
    label->setFont(label->font().fontWithSize(20));
    label->sizeToFit();
    m_screen->addSubview(label);
    EXPECT_GT(label->frame().width(), 40);
    EXPECT_GT(label->frame().height(), 20);

    const QImage image = m_painter.render(*m_window);
    int lit = 0;
    for (int y = 10; y < 10 + static_cast<int>(label->frame().height()); ++y) {
        for (int x = 10; x < 10 + static_cast<int>(label->frame().width()); ++x) {
            lit += at(image, x, y).lightness() > 128;
        }
    }
    EXPECT_GT(lit, 50); // the glyphs are there
    EXPECT_EQ(at(image, 150, 80), QColor(0, 0, 0));
}

TEST_F(PainterTest, APageShowsItsPicturesFromItsOwnFolderOnly) {
    testsupport::ScopedDirectory folder;
    std::filesystem::create_directories(folder.path() / "bundle");
    QImage green{30, 30, QImage::Format_RGB32};
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString((folder.path() / "bundle" / "in.png").string())));
    QImage red{30, 30, QImage::Format_RGB32};
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((folder.path() / "out.png").string())));

    m_screen->setBackgroundColor(Color::white());
    auto page = ui::WebView::create(makeRect(0, 0, 200, 100));
    page->setBackgroundColor(Color::clear());
    page->loadHTMLString(
        R"(<body style="margin:0"><img src="in.png"><img src="../out.png"></body>)",
        folder.path() / "bundle");
    m_screen->addSubview(page);

    const QImage image = m_painter.render(*m_window);
    int greens = 0;
    int reds = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            greens += at(image, x, y) == QColor(0, 255, 0);
            reds += at(image, x, y) == QColor(255, 0, 0);
        }
    }
    EXPECT_GE(greens, 30 * 30 - 30);
    EXPECT_EQ(reds, 0);
}

// Scrolled to its end, a page keeps its last block's bottom margin below that block, over the
// margin it shows above its first block at the top.
TEST_F(PainterTest, APageScrolledToItsEndKeepsItsBottomMargin) {
    m_screen->setBackgroundColor(Color::white());
    auto page = ui::WebView::create(makeRect(0, 0, 200, 100));
    page->setBackgroundColor(Color::clear());
    const char* marked = "background-color: #ff0000";
    std::string html = std::string{"<p style=\""} + marked + "\">first</p>";
    for (int line = 0; line < 8; ++line) {
        html += "<p>line</p>";
    }
    html += std::string{"<p style=\""} + marked + "; margin-bottom: 20px\">last</p>";
    page->loadHTMLString(html, std::filesystem::temp_directory_path());
    m_screen->addSubview(page);

    // The rows of the window's middle column that a marked block covers.
    auto markedRows = [&](const QImage& image) {
        std::vector<int> rows;
        for (int y = 0; y < 100; ++y) {
            if (at(image, 100, y) == QColor(255, 0, 0)) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    const auto top = markedRows(m_painter.render(*m_window));
    ASSERT_FALSE(top.empty());
    const auto& scroll = page->scrollView();
    ASSERT_GT(scroll->contentSize().height, 100.0) << "laid out as taller than its view";
    scroll->scrollVerticallyTo(scroll->contentSize().height);
    const auto end = markedRows(m_painter.render(*m_window));
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(99 - end.back(), top.front() + 20);
}

TEST_F(PainterTest, TheCameraPictureMovesItsHorizonWithTheTilt) {
    testsupport::ScopedDevice device;
    auto session = capture::CaptureSession::create();
    session->addInput(capture::CaptureDeviceInput::deviceInputWithDevice(
        capture::CaptureDevice::defaultDeviceWithMediaType(capture::MediaType::video)));
    auto preview = capture::VideoPreviewLayer::create(session);
    preview->setFrame(m_screen->bounds());
    m_screen->layer()->insertSublayerBelow(preview, nullptr);
    // Ground is greener than it is blue, sky the other way round.
    auto isSky = [](const QColor& c) { return c.blue() > c.green() && c.blue() > c.red(); };

    auto image = m_painter.render(*m_window);
    EXPECT_EQ(at(image, 100, 20), QColor(0, 0, 0)); // not running: black
    session->startRunning();
    image = m_painter.render(*m_window);
    EXPECT_TRUE(isSky(at(image, 100, 20)));
    EXPECT_FALSE(isSky(at(image, 100, 80)));
    // Looking up 12 degrees puts the horizon 12 thirtieths of the height lower: y = 90.
    device->setTilt(12);
    image = m_painter.render(*m_window);
    EXPECT_TRUE(isSky(at(image, 100, 85)));
    EXPECT_FALSE(isSky(at(image, 100, 95)));
}

TEST_F(PainterTest, AnAlertDimsTheScreenUnderItsBox) {
    m_window->setFrame(makeRect(0, 0, 400, 300));
    m_screen->setFrame(m_window->bounds());
    m_screen->setBackgroundColor(Color::white());
    ui::setAlertPresenter([this](const auto& alert) { m_window->presentAlert(alert); });
    auto alert = ui::AlertView::create("notice", "", {}, "OK");
    alert->show();
    ui::setAlertPresenter({});
    const auto box = m_window->alertLayout(*alert).box;

    const QImage image = m_painter.render(*m_window);
    EXPECT_LT(at(image, 2, 2).lightness(), 200);
    EXPECT_GT(at(image, static_cast<int>(box.minX()) + 4, static_cast<int>(box.midY())).lightness(),
              230);
}

class NamedPlace final : public mapkit::Annotation {
public:
    explicit NamedPlace(location::Coordinate2D coordinate) : m_coordinate{coordinate} {}
    location::Coordinate2D coordinate() const override { return m_coordinate; }
    std::optional<std::string> title() const override { return "Tryvann"; }
    std::optional<std::string> subtitle() const override { return "Range: 80 km"; }

private:
    location::Coordinate2D m_coordinate;
};

// Each pin drawn by the picture, with a label over its middle where there is a count to show,
// as the map screen writes a cluster's number on its disc.
class PinPicture final : public mapkit::MapViewDelegate {
public:
    explicit PinPicture(std::shared_ptr<ui::Image> picture, std::string count = {})
        : m_picture{std::move(picture)}, m_count{std::move(count)} {}
    bool responds(Op op) const override { return op == Op::viewForAnnotation; }
    std::shared_ptr<mapkit::AnnotationView>
    mapViewViewForAnnotation(mapkit::MapView&,
                             const std::shared_ptr<mapkit::Annotation>& annotation) override {
        auto view = mapkit::AnnotationView::create(annotation, "pin");
        view->setImage(m_picture);
        view->setCanShowCallout(true);
        if (!m_count.empty()) {
            auto label = ui::Label::create();
            label->setFont(label->font().fontWithSize(10));
            label->setTextColor(Color::white());
            label->setBackgroundColor(Color::clear());
            label->setText(m_count);
            label->sizeToFit();
            const auto icon = m_picture->size();
            const auto size = label->frame().size;
            label->setFrame(makeRect((icon.width - size.width) / 2, (icon.height - size.height) / 2,
                                     size.width, size.height));
            view->addSubview(label);
        }
        return view;
    }

private:
    std::shared_ptr<ui::Image> m_picture;
    std::string m_count;
};

// A map over the whole window with one place at a point of it, shown by a picture.
struct PinnedMap {
    testsupport::ScopedDirectory folder;
    std::shared_ptr<PinPicture> delegate;
    std::shared_ptr<mapkit::MapView> map;
    std::shared_ptr<NamedPlace> place;
};

std::unique_ptr<PinnedMap> pinnedMap(ui::View& screen, const QImage& picture, ui::Point at,
                                     std::string count = {}) {
    auto pinned = std::make_unique<PinnedMap>();
    const auto path = pinned->folder.path() / "pin.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string())));
    pinned->delegate =
        std::make_shared<PinPicture>(ui::Image::imageWithContentsOfFile(path), std::move(count));
    pinned->map = mapkit::MapView::create(screen.bounds());
    screen.addSubview(pinned->map);
    pinned->map->setDelegate(pinned->delegate);
    pinned->map->setRegionAnimated(
        mapkit::coordinateRegionMakeWithDistance({59.99, 10.67}, 5000, 5000), false);
    pinned->place = std::make_shared<NamedPlace>(
        mapkit::coordinateForMapPoint(pinned->map->mapPointForPoint(at)));
    pinned->map->addAnnotation(pinned->place);
    return pinned;
}

TEST_F(PainterTest, AMapDrawsItsGroundItsPinsByTheirPicturesAndTheSelectedPinsCallout) {
    QImage red{20, 20, QImage::Format_RGB32};
    red.fill(Qt::red);
    const auto pinned = pinnedMap(*m_screen, red, {100, 85});

    QImage image = m_painter.render(*m_window);
    EXPECT_EQ(at(image, 100, 85), QColor(255, 0, 0));
    EXPECT_NEAR(at(image, 100, 40).blue(), 240, 12); // the plain ground
    EXPECT_NE(at(image, 100, 40), QColor(255, 255, 255));

    pinned->map->selectAnnotationAnimated(pinned->place, false);
    image = m_painter.render(*m_window);
    EXPECT_GT(at(image, 100, 68).lightness(), 250); // the callout's pointer above the pin
    int dark = 0;                                   // its text
    for (int y = 20; y < 70; ++y) {
        for (int x = 40; x < 160; ++x) {
            dark += at(image, x, y).lightness() < 100;
        }
    }
    EXPECT_GT(dark, 20);
}

// A drop pin stands in the upper half of its picture, its tip on the place. Without room above
// it the callout stands below, and points at the tip, not at the bottom of the clear half.
TEST_F(PainterTest, ACalloutBelowAPinPointsAtWhatThePictureDraws) {
    QImage pin{20, 40, QImage::Format_ARGB32};
    pin.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            pin.setPixelColor(x, y, Qt::red);
        }
    }
    const auto pinned = pinnedMap(*m_screen, pin, {100, 30});
    pinned->map->selectAnnotationAnimated(pinned->place, false);

    const QImage image = m_painter.render(*m_window);
    EXPECT_EQ(at(image, 100, 25), QColor(255, 0, 0)); // the pin, above its place
    // The pointer starts just below the tip, and the box follows it.
    const double gap = mapkit::CalloutPlacement::gap;
    const double pointer = mapkit::CalloutPlacement::pointerHeight;
    EXPECT_GT(at(image, 100, static_cast<int>(30 + gap + pointer / 2)).lightness(), 250);
    EXPECT_GT(at(image, 100, static_cast<int>(30 + gap + pointer + 4)).lightness(), 250);
}

} // namespace

// A cluster's pin is the bundle's disc with its number written over it: the digits show, white
// on the disc's blue, in the middle of the disc.
TEST_F(PainterTest, AClustersPinShowsItsNumberOnItsDisc) {
    const QImage disc{QString{TF_BUNDLE_SOURCE_DIR} + "/icon_cluster.png"};
    ASSERT_FALSE(disc.isNull());
    struct Case {
        std::string count;
        bool written;
    };
    for (const Case& c : {Case{"7", true}, Case{"42", true}, Case{"", false}}) {
        SCOPED_TRACE(c.count);
        const auto pinned = pinnedMap(*m_screen, disc, {100, 50}, c.count);
        const QImage image = m_painter.render(*m_window);
        int white = 0;
        int blue = 0;
        for (int y = 44; y < 56; ++y) {
            for (int x = 92; x < 108; ++x) {
                const QColor colour = at(image, x, y);
                white += colour.lightness() > 200;
                blue += colour.blue() > 180 && colour.red() < 100;
            }
        }
        EXPECT_EQ(white > 4, c.written) << white << " white pixels in the disc's middle";
        EXPECT_GT(blue, 40) << "the disc is not drawn under its number";
        pinned->map->removeFromSuperview();
    }
}

// A pin by a bar over the map's right: the callout's box is moved left to stay clear of the
// bar, and its pointer goes along, leaning to the pin, so that none of it hangs beside the box.
TEST_F(PainterTest, ACalloutMovedAsideTakesItsPointerAlong) {
    QImage red{20, 20, QImage::Format_RGB32};
    red.fill(Qt::red);
    const auto pinned = pinnedMap(*m_screen, red, {158, 85});
    pinned->map->setObscuredInsets({0, 0, 0, 40});
    pinned->map->selectAnnotationAnimated(pinned->place, false);
    const auto callout = shell::shownCallout(*pinned->map);
    ASSERT_TRUE(callout);
    const auto& box = callout->frame;
    ASSERT_LT(box.maxX(), 158) << "the box is not moved aside";
    using P = mapkit::CalloutPlacement;

    const QImage image = m_painter.render(*m_window);
    // Half-way down the pointer, beside the box and over the pin: the plain ground.
    const int y = static_cast<int>(box.maxY() + P::pointerHeight / 2);
    for (int x = static_cast<int>(box.maxX()) + 2; x < 166; ++x) {
        SCOPED_TRACE(x);
        EXPECT_LT(at(image, x, y).lightness(), 245);
    }
    // The pointer itself, by the box's corner where its base stands.
    const double baseX = box.maxX() - P::cornerRadius - P::pointerHalfWidth;
    EXPECT_GT(at(image, static_cast<int>(baseX) + 6, static_cast<int>(box.maxY()) + 1).lightness(),
              250);
}

// The graticule's labels keep to the part of the map that nothing lies over: none is drawn
// under the bar, or cut by its edge, wherever the map is dragged to put a line by that edge.
TEST_F(PainterTest, TheGraticulesLabelsKeepToTheUncoveredMap) {
    struct Case {
        const char* where;
        ui::EdgeInsets insets;
    };
    const Case cases[] = {
        {"a bar at the right", {0, 0, 0, 50}},
        {"a bar at the left", {0, 50, 0, 0}},
        {"a bar at the top", {30, 0, 0, 0}},
        {"a bar at the bottom", {0, 0, 30, 0}},
    };
    // Text is drawn darker than the ground and the lines.
    const auto isText = [](const QColor& colour) { return colour.lightness() < 180; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        auto map = mapkit::MapView::create(m_screen->bounds());
        m_screen->addSubview(map);
        map->setRegionAnimated(mapkit::coordinateRegionMakeWithDistance({59.99, 10.67}, 5000, 5000),
                               false);
        map->setObscuredInsets(c.insets);
        const auto uncovered = map->uncoveredBounds();
        int textInside = 0;
        std::vector<std::string> textOutside;
        // Farther than the lines lie apart, a few points at a time.
        for (int step = 0; step < 50; ++step) {
            const QImage image = m_painter.render(*m_window);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (!isText(at(image, x, y))) {
                        continue;
                    }
                    if (x >= uncovered.minX() && x < uncovered.maxX() && y >= uncovered.minY() &&
                        y < uncovered.maxY()) {
                        ++textInside;
                    } else {
                        textOutside.push_back(std::to_string(x) + ", " + std::to_string(y) +
                                              " after " + std::to_string(step) + " steps");
                    }
                }
            }
            map->dragBy({4, 4});
        }
        map->endDragging();
        map->removeFromSuperview();
        EXPECT_GT(textInside, 0) << "no label was drawn";
        EXPECT_TRUE(textOutside.empty())
            << textOutside.size() << " pixels of text, the first at " << textOutside.front();
    }
}
