// The window's input on a page: a drag, the wheel and the keys scroll the page on screen, while
// on a screen without a page the same keys still drive the simulated device.
#include "platform/shell/ShellWindow.h"

#include "OffscreenGui.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ScopedDevice.h"
#include "tests/support/ScopedHome.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// The bundle this process reads: empty, so that the application launches with a plain screen
// at the root of its navigation stack. Set before anything asks for the main bundle.
struct EmptyBundle {
    EmptyBundle() { setenv("TRANSMITTER_FINDER_BUNDLE", folder.path().c_str(), 1); }
    testsupport::ScopedDirectory folder;
} g_bundle;

// A screen that shows a page much taller than the window, over all of its view.
class PageScreen final : public ui::ViewController {
public:
    void viewDidLoad() override {
        page = ui::WebView::create(view()->bounds());
        std::string html;
        for (int paragraph = 0; paragraph < 60; ++paragraph) {
            html += "<p>Paragraph " + std::to_string(paragraph) + "</p>";
        }
        page->loadHTMLString(html, g_bundle.folder.path());
        view()->addSubview(page);
    }
    std::shared_ptr<ui::WebView> page;
};

class ShellWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        shelltest::OffscreenGui::start();
        ui::Application::sharedApplication().launch();
    }
    static void TearDownTestSuite() { shelltest::OffscreenGui::stop(); }

    void TearDown() override { navigation().popToRootViewControllerAnimated(false); }

    static ui::NavigationController& navigation() {
        return dynamic_cast<ui::NavigationController&>(
            *ui::Application::sharedApplication().window()->rootViewController());
    }

    // The page screen on top of the root, laid out as the window first paints it.
    std::shared_ptr<ui::ScrollView> showPage() {
        auto screen = std::make_shared<PageScreen>();
        navigation().pushViewController(screen, false);
        m_painter.render(*ui::Application::sharedApplication().window());
        return screen->page->scrollView();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press{QEvent::KeyPress, key, modifiers};
        QCoreApplication::sendEvent(&m_window, &press);
    }
    void mouse(QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
        QMouseEvent event{type, point, point, Qt::LeftButton, buttons, Qt::NoModifier};
        QCoreApplication::sendEvent(&m_window, &event);
    }
    // A press at `from`, moves in even steps to `to` and the release there.
    void drag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            mouse(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::LeftButton);
        }
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    testsupport::ScopedDevice m_device;
    testsupport::FakeClock m_clock;
    shell::Painter m_painter;
    shell::ShellWindow m_window{ui::Application::sharedApplication(), m_painter};
};

// Where a case starts and where it expects the page: an offset from the top, or the end.
constexpr double atEnd = -1.0;

struct PageKey {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    double start;
    double expected;
};

void PrintTo(const PageKey& pageKey, std::ostream* out) {
    *out << pageKey.name;
}

class PageKeyTest : public ShellWindowTest, public testing::WithParamInterface<PageKey> {};

// The phone's window is 375 points tall: a line is 40 points, a page 335.
TEST_P(PageKeyTest, AKeyScrollsThePageOnScreenWithinItsLength) {
    const auto& pageKey = GetParam();
    const auto scroll = showPage();
    const double end = scroll->contentSize().height - scroll->bounds().height();
    ASSERT_GT(end, 1000.0) << "the page is laid out much taller than the window";
    auto offset = [&](double y) { return y == atEnd ? end : y; };
    scroll->setContentOffset({0, offset(pageKey.start)});
    const double heading = m_device->cameraHeading();
    const double tilt = m_device->tilt();

    key(pageKey.key, pageKey.modifiers);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, offset(pageKey.expected));
    EXPECT_EQ(m_device->cameraHeading(), heading);
    EXPECT_EQ(m_device->tilt(), tilt) << "the key also tilted the camera";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageKeyTest,
    testing::Values(PageKey{"Down", Qt::Key_Down, Qt::NoModifier, 0, 40},
                    PageKey{"ShiftDown", Qt::Key_Down, Qt::ShiftModifier, 0, 40},
                    PageKey{"Up", Qt::Key_Up, Qt::NoModifier, 100, 60},
                    PageKey{"UpAtTheTop", Qt::Key_Up, Qt::NoModifier, 0, 0},
                    PageKey{"DownAtTheEnd", Qt::Key_Down, Qt::NoModifier, atEnd, atEnd},
                    PageKey{"PageDown", Qt::Key_PageDown, Qt::NoModifier, 0, 335},
                    PageKey{"PageUp", Qt::Key_PageUp, Qt::NoModifier, 400, 65},
                    PageKey{"PageUpNearTheTop", Qt::Key_PageUp, Qt::NoModifier, 100, 0},
                    PageKey{"Space", Qt::Key_Space, Qt::NoModifier, 0, 335},
                    PageKey{"ShiftSpace", Qt::Key_Space, Qt::ShiftModifier, 400, 65},
                    PageKey{"Home", Qt::Key_Home, Qt::NoModifier, 400, 0},
                    PageKey{"End", Qt::Key_End, Qt::NoModifier, 0, atEnd}));

TEST_F(ShellWindowTest, KeysThatDoNotScrollStillDriveTheDeviceOverAPage) {
    const auto scroll = showPage();
    scroll->setContentOffset({0, 100});
    const double heading = m_device->cameraHeading();
    key(Qt::Key_Right);
    EXPECT_DOUBLE_EQ(m_device->cameraHeading(), heading + 1.5);
    EXPECT_EQ(scroll->contentOffset().y, 100);
}

TEST_F(ShellWindowTest, WithoutAPageOnScreenUpAndDownTiltTheCamera) {
    const double tilt = m_device->tilt();
    key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(m_device->tilt(), tilt + 1.5);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(m_device->tilt(), tilt - 13.5);

    // A page on a screen beneath the top one is not on screen.
    const auto scroll = showPage();
    navigation().pushViewController(ui::ViewController::create(), false);
    key(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(m_device->tilt(), tilt - 12.0);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ShellWindowTest, ThePageFollowsADragWithinItsLength) {
    const auto scroll = showPage();
    drag({300, 300}, {300, 120});
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 180);
    drag({300, 100}, {300, 160});
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 120);
    // Past the top it stops there.
    drag({300, 50}, {300, 350});
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    // A press that moves less than a drag leaves the page where it is.
    drag({300, 200}, {300, 197});
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ShellWindowTest, AWheelNotchScrollsThePageByALine) {
    const auto scroll = showPage();
    const QPointF point{300, 200};
    QWheelEvent down{point,        point,          QPoint{},          QPoint{0, -120},
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false};
    QCoreApplication::sendEvent(&m_window, &down);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 40);
}

} // namespace
