#include "data/AppDelegate.h"
#include "data/TransmittersDatabase.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Until the app has a window, a headless run says what the store holds once it is active.
void reportStoreSizeWhenActive() {
    static const int observer = 0;
    foundation::NotificationCenter::defaultCenter().addObserver(
        &observer, ui::applicationDidBecomeActiveNotification, [](const foundation::Notification&) {
            foundation::NotificationCenter::defaultCenter().removeObserver(&observer);
            auto database = TransmittersDatabase::transmittersDatabase();
            database->getQueue()->async([database] {
                std::printf("%zu transmitters in the store\n",
                            database->getAllTransmitters().size());
                std::fflush(stdout);
            });
        });
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments{argv, argv + argc};
    std::string error;
    if (!foundation::AppHome::configureFromArguments(arguments, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    ui::registerApplicationDelegateClass("AppDelegate",
                                         [] { return std::make_shared<AppDelegate>(); });
    reportStoreSizeWhenActive();

    std::vector<char*> rest;
    for (auto& argument : arguments) {
        rest.push_back(argument.data());
    }
    rest.push_back(nullptr);
    return ui::applicationMain(static_cast<int>(arguments.size()), rest.data(), "AppDelegate");
}
