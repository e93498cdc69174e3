#include "screens/HelpView.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"

#include <fstream>
#include <sstream>

namespace {

// By the first language's primary subtag, so that a phone's "nb-NO" reads the Norwegian page.
std::string pageName() {
    const auto first = foundation::primaryLanguage(foundation::preferredLanguages().front());
    return first == "no" || first == "nb" || first == "nn" ? "help_no" : "help_en";
}

// The page's text; a page that cannot be found or read gives none.
std::string pageText(const std::string& name) {
    const auto path = foundation::Bundle::mainBundle().pathForResource(name, "html");
    if (!path) {
        return {};
    }
    std::ifstream in{*path, std::ios::binary};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

void HelpView::viewDidLoad() {
    ZQViewController::viewDidLoad();
    setViewType(ViewTypeHelp);
}

void HelpView::viewWillAppear(bool animated) {
    ZQViewController::viewWillAppear(animated);
    const auto& root = view();
    const auto& screen = ui::Screen::mainScreen();

    const char* backgroundName =
        screen.bounds().width() == 568 ? "helpscreen_bg-320h.png" : "helpscreen_bg.png";
    auto background = ui::ImageView::create(root->bounds());
    background->setImage(ui::Image::imageNamed(backgroundName)
                             ->withScale(screen.scale(), ui::ImageOrientation::down));
    background->setContentMode(ui::ContentMode::scaleAspectFill);

    auto page = ui::WebView::create(root->bounds());
    page->loadHTMLString(pageText(pageName()), foundation::Bundle::mainBundle().root());
    for (const auto& subview : page->scrollView()->subviews()) {
        if (std::dynamic_pointer_cast<ui::ImageView>(subview)) {
            subview->setHidden(true);
        }
    }
    page->setOpaque(false);
    page->setBackgroundColor(ui::Color::clear());

    if (auto earlier = m_background.lock()) {
        earlier->removeFromSuperview();
    }
    if (auto earlier = m_page.lock()) {
        earlier->removeFromSuperview();
    }
    m_background = background;
    m_page = page;
    // Both go beneath the scene's own controls, so that its button back to the start stays
    // above the page, which takes touches for scrolling; the bar comes on top of everything
    // once the screen has appeared.
    root->insertSubview(std::move(background), 0);
    root->insertSubview(std::move(page), 1);
}

void HelpView::goToRoot(ui::View&) {
    if (auto navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}
