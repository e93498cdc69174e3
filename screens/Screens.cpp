#include "screens/Screens.h"

#include "platform/ui/Storyboard.h"
#include "screens/HelpView.h"
#include "screens/SplashScreenViewController.h"

void registerScreenClasses() {
    ui::registerViewControllerClass("SplashScreenViewController",
                                    {[]() -> std::shared_ptr<ui::ViewController> {
                                        return SplashScreenViewController::create();
                                    }});
    ui::registerViewControllerClass(
        "HelpView", {[]() -> std::shared_ptr<ui::ViewController> { return HelpView::create(); },
                     {{"goToRoot:", ui::storyboardAction(&HelpView::goToRoot)}}});
}
