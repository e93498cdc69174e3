#pragma once

#include "platform/shell/Script.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class Window;
}

namespace shell {

class Painter;
class ShellWindow;

// Runs a script's steps one after another on the main thread while the app runs, writing
// snapshots into a folder. Ends the app with exit code 1 when a wait runs out of time.
class ScriptRunner {
public:
    struct Options {
        std::filesystem::path snapshotFolder;
        bool snapshotEachStep{false};
        // Ends the app when the last step has run (offscreen there is no one to close it).
        bool quitAtEnd{false};
    };

    ScriptRunner(std::vector<ScriptStep> steps, Options options, ShellWindow& window,
                 Painter& painter, ui::Window& model);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    void start();
    int snapshotCount() const { return m_snapshots; }

private:
    // Runs steps until one has to wait; false when the script has ended.
    void advance();
    // Whether the current step is done; it may end the script.
    bool run(const ScriptStep& step);
    void finishStep(const ScriptStep& step);
    void fail(const ScriptStep& step, const std::string& message);
    void snapshot(const std::string& name);

    std::vector<ScriptStep> m_steps;
    Options m_options;
    ShellWindow& m_window;
    Painter& m_painter;
    ui::Window& m_model;
    std::size_t m_next{0};
    bool m_stepStarted{false};
    bool m_ended{false};
    QElapsedTimer m_stepTime;
    QTimer m_timer;
    int m_snapshots{0};
    // Posts counted on any thread; waits consume them one by one on the main thread.
    std::map<std::string, std::unique_ptr<std::atomic<int>>> m_posted;
    std::map<std::string, int> m_consumed;
};

} // namespace shell
