#pragma once

#include "platform/shell/Script.h"

#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ui {
class Window;
}

namespace shell {

class NotificationRecorder;
class Painter;
class ShellWindow;

// Runs a script's steps one after another on the main thread while the app runs, writing
// snapshots (each with its text description beside it) into a folder. A step that cannot be
// done (a wait that runs out of time, an alert without the button asked for, a file that
// cannot be written) ends the app with exit code 1 after one line naming the step and why.
class ScriptRunner {
public:
    struct Options {
        std::filesystem::path snapshotFolder;
        bool snapshotEachStep{false};
        // Ends the app when the last step has run (offscreen there is no one to close it).
        bool quitAtEnd{false};
        // For the app's own walk: an alert that comes up where no step expects one is
        // snapshotted, written to the console and answered with its first button.
        bool answerUnexpectedAlerts{false};
    };

    // The notifications the steps wait for, to record from launch on.
    static std::set<std::string> awaitedNotifications(const std::vector<ScriptStep>& steps);

    // `posts` records the notifications the steps wait for (see awaitedNotifications).
    ScriptRunner(std::vector<ScriptStep> steps, Options options, NotificationRecorder& posts,
                 ShellWindow& window, Painter& painter, ui::Window& model);
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    void start();
    // The snapshots whose picture has been written.
    int snapshotCount() const { return m_snapshots; }

private:
    // Runs steps until one has to wait; false when the script has ended.
    void advance();
    // Whether the current step is done; it may end the script.
    bool run(const ScriptStep& step);
    void finishStep(const ScriptStep& step);
    void fail(const ScriptStep& step, const std::string& message);
    // Whether an alert is up that no step expects; answers it.
    bool answeredUnexpectedAlert();
    // False with a message when a file could not be written.
    bool snapshot(const std::string& name, std::string& error);
    bool describe(const std::filesystem::path& file, std::string& error);

    std::vector<ScriptStep> m_steps;
    Options m_options;
    ShellWindow& m_window;
    Painter& m_painter;
    NotificationRecorder& m_posts;
    ui::Window& m_model;
    std::size_t m_next{0};
    bool m_stepStarted{false};
    bool m_ended{false};
    QElapsedTimer m_stepTime;
    QTimer m_timer;
    int m_snapshots{0};
};

} // namespace shell
