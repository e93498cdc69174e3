#include "camera/CameraScreens.h"
#include "data/AppDelegate.h"
#include "map/MapScreens.h"
#include "platform/foundation/AppHome.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Application.h"
#include "screens/Screens.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void printUsage() {
    std::fprintf(stderr,
                 "Usage: transmitter-finder [flags]\n"
                 "  --home DIR               keep the app's files in DIR\n%s",
                 shell::flagsHelp().c_str());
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
    registerCameraScreenClasses();
    registerMapScreenClasses();
    ui::registerApplicationDelegateClass("AppDelegate",
                                         [] { return std::make_shared<AppDelegate>(); });
    const int code = ui::applicationMain(argc, argv, "AppDelegate");
    // The termination step has run. A list check may still be under way on the storage
    // client's threads; like a phone, the process ends here instead of tearing down the
    // process-wide objects (defaults, notification centre) that those threads still use.
    std::fflush(nullptr);
    std::_Exit(code);
}
