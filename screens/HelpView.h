#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/WebView.h"
#include "screens/ZQViewController.h"

#include <memory>
#include <string>

// The help screen: a help page from the bundle, in Norwegian for a user whose first language is
// Norwegian and in English otherwise, over a full-screen background picture, with the bar of
// screen buttons on top. Its scene's control goes back to the splash screen.
class HelpView final : public ZQViewController {
public:
    static std::shared_ptr<HelpView> create() { return std::shared_ptr<HelpView>{new HelpView}; }

    void viewDidLoad() override;
    // A fresh background and a freshly loaded page, from its top.
    void viewWillAppear(bool animated) override;

    // Back to the root of the stack, the splash screen.
    void goToRoot(ui::View& sender);

    bool isKindOfClass(const std::string& className) const override {
        return className == "HelpView" || ZQViewController::isKindOfClass(className);
    }

private:
    HelpView() = default;

    // What the latest appearance made, taken away at the next one.
    std::weak_ptr<ui::ImageView> m_background;
    std::weak_ptr<ui::WebView> m_page;
};
