#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Application;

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

    // The steps a host drives, each forwarded to the delegate once and in order.
    bool launch(const LaunchOptions& options = {});
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void terminate();

    // For applicationMain and tests.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    void setArguments(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }

private:
    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::string> m_arguments;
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
