#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Application;
class Window;

using LaunchOptions = std::map<std::string, std::string>;

// What the app is told of its life. Every call comes on the main thread.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const LaunchOptions&) {
        return true;
    }
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
};

// Posted after the delegate has heard of each activation.
inline constexpr const char* applicationDidBecomeActiveNotification = "applicationDidBecomeActive";
// Opens the app's page of the system settings (on the simulated device: its settings panel).
inline constexpr const char* applicationOpenSettingsURLString = "app-settings:";
// The storyboard whose root scene the window shows.
inline constexpr const char* mainStoryboardName = "Main";

// Runs the loop: what drives it (a window, or nothing at all) is the host's business.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;
    // Launches the application, runs until it should end, terminates it; returns the exit code.
    virtual int run(Application& application) = 0;
};

class Application {
public:
    static Application& sharedApplication();

    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }
    const std::vector<std::string>& arguments() const { return m_arguments; }
    bool isActive() const { return m_active; }
    bool isTerminated() const { return m_terminated; }

    // The window, made at launch.
    const std::shared_ptr<Window>& window() const { return m_window; }

    // The steps a host drives, each forwarded to the delegate once and in order. Launching
    // tells the delegate, then makes the window with the main storyboard's navigation stack
    // and shows its root screen (the view loads and appears), before any activation.
    bool launch(const LaunchOptions& options = {});
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();

    // Opens the settings URL: the app resigns and goes to the background while the settings
    // panel is up, and comes back to the foreground and becomes active when the user leaves it.
    // Any other URL opens nothing. Returns whether something opened.
    bool openURL(const std::string& url);

    // For applicationMain and tests.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    void setArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

private:
    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::string> m_arguments;
    std::shared_ptr<Window> m_window;
    bool m_launched{false};
    bool m_active{false};
    bool m_terminated{false};
};

using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
void registerApplicationDelegateClass(const std::string& className, DelegateFactory factory);

// The host applicationMain runs; without one set, a headless loop that drains the main
// queue until SIGINT or SIGTERM.
void setApplicationHost(std::unique_ptr<ApplicationHost> host);

// Makes the delegate of the class registered under that name and runs the application.
int applicationMain(int argc, char** argv, const std::string& delegateClassName);

} // namespace ui
