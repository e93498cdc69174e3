#include "screens/HelpView.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"
#include "tests/screens/ScreensTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace screenstest {
namespace {

std::string bundleText(const std::string& name) {
    const auto path = foundation::Bundle::mainBundle().pathForResource(name, "html");
    EXPECT_TRUE(path) << name;
    std::ifstream in{path.value_or("")};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

template <class T>
std::vector<std::shared_ptr<T>> subviewsOfKind(const ui::View& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& subview : view.subviews()) {
        if (auto typed = std::dynamic_pointer_cast<T>(subview)) {
            found.push_back(std::move(typed));
        }
    }
    return found;
}

class HelpViewTest : public ScreensTest {
protected:
    // Splash, camera, help: the road a user takes to the help page.
    std::shared_ptr<HelpView> openHelp() {
        launch();
        dataReady();
        tapMiddleOfScreen();
        EXPECT_EQ(topClass(), "ARViewController");
        tap(*buttonsOf(*barOf(*top())).front());
        return std::dynamic_pointer_cast<HelpView>(top());
    }
};

TEST_F(HelpViewTest, TheFirstPreferredLanguageChoosesThePage) {
    struct Case {
        const char* language;
        const char* page;
    };
    // As a phone names them too: "nb-NO" is Norwegian.
    const Case cases[] = {
        {"nb", "help_no"},    {"nn", "help_no"},    {"no", "help_no"},    {"nb-NO", "help_no"},
        {"nn-NO", "help_no"}, {"no-NO", "help_no"}, {"nb_NO", "help_no"}, {"NB", "help_no"},
        {"en", "help_en"},    {"de", "help_en"},    {"sv", "help_en"},    {"en-GB", "help_en"},
        {"sv-SE", "help_en"}, {"nbx", "help_en"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.language);
        foundation::setPreferredLanguagesOverride({each.language, "nb"});
        auto help = openHelp();
        ASSERT_TRUE(help);
        const auto pages = subviewsOfKind<ui::WebView>(*help->view());
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages.front()->html(), bundleText(each.page));
        EXPECT_EQ(pages.front()->baseURL(), foundation::Bundle::mainBundle().root());
    }
}

TEST_F(HelpViewTest, TheBackgroundGoesByScreenWidthTurnedHalfATurn) {
    struct Case {
        const char* profile;
        const char* picture;
    };
    const Case cases[] = {
        {"phone-568", "helpscreen_bg-320h.png"},
        {"phone", "helpscreen_bg.png"},
        {"phone-480", "helpscreen_bg.png"},
        {"tablet", "helpscreen_bg.png"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.profile);
        m_device->setProfile(*ui::DeviceProfile::named(each.profile));
        auto help = openHelp();
        ASSERT_TRUE(help);
        const auto backgrounds = subviewsOfKind<ui::ImageView>(*help->view());
        ASSERT_EQ(backgrounds.size(), 1u);
        const auto& background = backgrounds.front();
        EXPECT_EQ(background->frame(), help->view()->bounds());
        EXPECT_EQ(background->contentMode(), ui::ContentMode::scaleAspectFill);
        ASSERT_TRUE(background->image());
        EXPECT_EQ(background->image()->path().filename(), each.picture);
        EXPECT_EQ(background->image()->orientation(), ui::ImageOrientation::down);
        EXPECT_EQ(background->image()->scale(), ui::Screen::mainScreen().scale());
    }
}

TEST_F(HelpViewTest, ThePageLiesTransparentOverTheBackgroundBeneathTheBackButtonAndTheBar) {
    auto help = openHelp();
    ASSERT_TRUE(help);
    EXPECT_EQ(help->viewType(), ViewTypeHelp);
    const auto& subviews = help->view()->subviews();
    ASSERT_EQ(subviews.size(), 4u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::ImageView>(subviews[0]));
    const auto page = std::dynamic_pointer_cast<ui::WebView>(subviews[1]);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame(), help->view()->bounds());
    EXPECT_FALSE(page->isOpaque());
    EXPECT_EQ(page->backgroundColor(), ui::Color::clear());
    const auto back = std::dynamic_pointer_cast<ui::Button>(subviews[2]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame(), ui::makeRect(10, 10, 44, 44));
    EXPECT_EQ(subviews[3], barOf(*help));

    // The page still takes the touches elsewhere, for scrolling.
    const auto hit = m_window->hitTest({300, 200});
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit == page || hit->isDescendantOf(*page));
    EXPECT_EQ(m_window->hitTest({32, 32}), back);
}

TEST_F(HelpViewTest, TheBackButtonReturnsToTheSplashScreenAndReleasesTheScreensAbove) {
    auto help = openHelp();
    ASSERT_TRUE(help);
    std::weak_ptr<ui::ViewController> helpScreen = help;
    std::weak_ptr<ui::ViewController> camera = m_navigation->viewControllers()[1];
    help.reset();

    m_window->tap({32, 32});
    dispatch::mainQueue().drain();
    EXPECT_EQ(stackClasses(), std::vector<std::string>{"SplashScreenViewController"});
    EXPECT_TRUE(helpScreen.expired());
    EXPECT_TRUE(camera.expired());
}

TEST_F(HelpViewTest, ComingBackToTheHelpScreenShowsAFreshPageFromItsTop) {
    auto help = openHelp();
    ASSERT_TRUE(help);
    const auto firstPage = subviewsOfKind<ui::WebView>(*help->view()).front();
    firstPage->scrollView()->setContentOffset({0, 240});

    tap(*buttonsOf(*barOf(*help)).back()); // to the map
    ASSERT_EQ(topClass(), "MapViewController");
    tap(*buttonsOf(*barOf(*top())).front()); // and back to help, by a pop
    ASSERT_EQ(top(), help);

    const auto pages = subviewsOfKind<ui::WebView>(*help->view());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages.front(), firstPage);
    EXPECT_EQ(pages.front()->scrollView()->contentOffset(), ui::Point{});
    EXPECT_EQ(subviewsOfKind<ui::ImageView>(*help->view()).size(), 1u);
    EXPECT_EQ(help->view()->subviews().back(), barOf(*help));
    EXPECT_EQ(subviewsOfKind<ui::View>(*help->view()).size(), 4u) << "one bar, not two";
}

TEST_F(HelpViewTest, EveryPictureTheHelpPagesLinkIsInTheBundle) {
    const std::regex picture{R"re(<img[^>]*\ssrc="([^"]+)")re"};
    for (const char* page : {"help_no", "help_en"}) {
        SCOPED_TRACE(page);
        const std::string text = bundleText(page);
        std::size_t pictures = 0;
        for (auto match = std::sregex_iterator{text.begin(), text.end(), picture};
             match != std::sregex_iterator{}; ++match) {
            const std::string name = (*match)[1].str();
            EXPECT_TRUE(foundation::Bundle::mainBundle().pathForResource(name, "")) << name;
            ++pictures;
        }
        EXPECT_GT(pictures, 0u);
    }
}

// A size given in the page that is not in the picture's own proportions squeezes it: the
// marker icons, bands as wide as a marker, once showed as slivers in a square.
TEST_F(HelpViewTest, ThePagesShowEachPictureInItsOwnProportions) {
    const std::regex tag{R"re(<img[^>]*>)re"};
    const std::regex source{R"re(\ssrc="([^"]+)")re"};
    const std::regex width{R"re(\swidth="([0-9]+)")re"};
    const std::regex height{R"re(\sheight="([0-9]+)")re"};
    for (const char* page : {"help_no", "help_en"}) {
        const std::string text = bundleText(page);
        for (auto match = std::sregex_iterator{text.begin(), text.end(), tag};
             match != std::sregex_iterator{}; ++match) {
            const std::string img = match->str();
            SCOPED_TRACE(std::string{page} + ": " + img);
            std::smatch name;
            std::smatch w;
            std::smatch h;
            ASSERT_TRUE(std::regex_search(img, name, source));
            const bool hasWidth = std::regex_search(img, w, width);
            const bool hasHeight = std::regex_search(img, h, height);
            // One size alone leaves the other to the renderer.
            ASSERT_EQ(hasWidth, hasHeight) << "give both sizes or neither";
            if (!hasWidth) {
                continue;
            }
            const auto path = foundation::Bundle::mainBundle().pathForResource(name[1].str(), "");
            ASSERT_TRUE(path);
            const auto picture = ui::Image::imageWithContentsOfFile(*path);
            ASSERT_FALSE(picture->isEmpty());
            const double shownWidth = std::stod(w[1].str());
            const double shownHeight = std::stod(h[1].str());
            // Within half a point of the width the picture's proportions give that height.
            EXPECT_NEAR(shownWidth, shownHeight * picture->pixelWidth() / picture->pixelHeight(),
                        0.5)
                << "the picture is " << picture->pixelWidth() << " x " << picture->pixelHeight();
        }
    }
}

} // namespace
} // namespace screenstest
