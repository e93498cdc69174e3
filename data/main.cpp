#include "data/AppDelegate.h"
#include "platform/foundation/AppHome.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "screens/HelpView.h"
#include "screens/SplashScreenViewController.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void printUsage() {
    std::fprintf(stderr,
                 "Usage: transmitter-finder [flags]\n"
                 "  --home DIR               keep the app's files in DIR\n%s",
                 shell::flagsHelp().c_str());
}

// The storyboard makes the screens by class name. Registered here, in the entry point, rather
// than by static initialisers, which the linker may drop from a static library.
void registerScreenClasses() {
    ui::registerViewControllerClass("SplashScreenViewController",
                                    {[]() -> std::shared_ptr<ui::ViewController> {
                                        return SplashScreenViewController::create();
                                    }});
    ui::registerViewControllerClass(
        "HelpView", {[]() -> std::shared_ptr<ui::ViewController> { return HelpView::create(); },
                     {{"goToRoot:", ui::storyboardAction(&HelpView::goToRoot)}}});
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments{argv + 1, argv + argc};
    std::string error;
    if (!foundation::AppHome::configureFromArguments(arguments, error) ||
        !shell::installHost(arguments, error)) {
        std::fprintf(stderr, "transmitter-finder: %s\n", error.c_str());
        printUsage();
        return 2;
    }
    if (!arguments.empty()) {
        std::fprintf(stderr, "transmitter-finder: unknown flag \"%s\"\n",
                     arguments.front().c_str());
        printUsage();
        return 2;
    }
    registerScreenClasses();
    ui::registerApplicationDelegateClass("AppDelegate",
                                         [] { return std::make_shared<AppDelegate>(); });
    return ui::applicationMain(argc, argv, "AppDelegate");
}
