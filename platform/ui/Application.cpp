#include "platform/ui/Application.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace ui {

namespace {

std::map<std::string, DelegateFactory>& delegateClasses() {
    static std::map<std::string, DelegateFactory> classes;
    return classes;
}

std::unique_ptr<ApplicationHost>& currentHost() {
    static std::unique_ptr<ApplicationHost> host;
    return host;
}

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestStop(int) {
    g_stopRequested = 1;
}

// No window: launch, become active, then run the main queue until told to stop.
class HeadlessHost final : public ApplicationHost {
public:
    int run(Application& application) override {
        struct sigaction action {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);

        if (!application.launch()) {
            return 1;
        }
        auto& main = dispatch::mainQueue();
        main.drain();
        application.becomeActive();
        while (!g_stopRequested && !application.isTerminated()) {
            main.drain();
            main.waitForWork(std::chrono::milliseconds{50});
        }
        main.drain();
        application.terminate();
        return 0;
    }
};

} // namespace

Application& Application::sharedApplication() {
    // The window stops observing the notification centre when it goes at the process's end:
    // the centre, made before the application, goes after it. So do the clock and the device,
    // whose timers and observers the screens' sensors give back when the window takes the
    // screens with it.
    foundation::NotificationCenter::defaultCenter();
    Clock::shared();
    SimulatedDevice::shared();
    static Application application;
    return application;
}

bool Application::launch(const LaunchOptions& options) {
    if (m_launched) {
        return true;
    }
    m_launched = true;
    const bool launched =
        !m_delegate || m_delegate->applicationDidFinishLaunchingWithOptions(*this, options);

    m_window = Window::create(Screen::mainScreen().bounds());
    std::weak_ptr<Window> window = m_window;
    setAlertPresenter([window](const std::shared_ptr<AlertView>& alert) {
        if (auto strong = window.lock()) {
            strong->presentAlert(alert);
        }
    });
    std::shared_ptr<ViewController> root;
    if (auto storyboard = Storyboard::storyboardWithName(mainStoryboardName)) {
        root = storyboard->instantiateInitialViewController();
    } else {
        root = NavigationController::create(ViewController::create());
    }
    m_window->setRootViewController(std::move(root));
    m_window->makeKeyAndVisible();
    return launched;
}

bool Application::openURL(const std::string& url) {
    if (url != applicationOpenSettingsURLString || !m_window || m_window->isSettingsPanelShown()) {
        return false;
    }
    enterBackground();
    m_window->showSettingsPanel([this] {
        enterForeground();
        becomeActive();
    });
    return true;
}

void Application::becomeActive() {
    if (m_active || m_terminated) {
        return;
    }
    m_active = true;
    if (m_delegate) {
        m_delegate->applicationDidBecomeActive(*this);
    }
    foundation::NotificationCenter::defaultCenter().post(applicationDidBecomeActiveNotification);
}

void Application::resignActive() {
    if (!m_active) {
        return;
    }
    m_active = false;
    if (m_delegate) {
        m_delegate->applicationWillResignActive(*this);
    }
}

void Application::enterBackground() {
    resignActive();
    if (m_delegate) {
        m_delegate->applicationDidEnterBackground(*this);
    }
}

void Application::enterForeground() {
    if (m_delegate) {
        m_delegate->applicationWillEnterForeground(*this);
    }
}

void Application::terminate() {
    if (m_terminated) {
        return;
    }
    resignActive();
    m_terminated = true;
    if (m_delegate) {
        m_delegate->applicationWillTerminate(*this);
    }
}

void registerApplicationDelegateClass(const std::string& className, DelegateFactory factory) {
    delegateClasses()[className] = std::move(factory);
}

void setApplicationHost(std::unique_ptr<ApplicationHost> host) {
    currentHost() = std::move(host);
}

int applicationMain(int argc, char** argv, const std::string& delegateClassName) {
    dispatch::claimMainThread();
    auto& application = Application::sharedApplication();
    application.setArguments({argv, argv + argc});
    const auto found = delegateClasses().find(delegateClassName);
    if (found == delegateClasses().end()) {
        std::fprintf(stderr, "No application delegate class named %s\n", delegateClassName.c_str());
        return 1;
    }
    application.setDelegate(found->second());
    if (!currentHost()) {
        currentHost() = std::make_unique<HeadlessHost>();
    }
    return currentHost()->run(application);
}

} // namespace ui
