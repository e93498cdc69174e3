#include "platform/shell/Shell.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/shell/Painter.h"
#include "platform/shell/QtText.h"
#include "platform/shell/Script.h"
#include "platform/shell/ScriptRunner.h"
#include "platform/shell/ShellWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace shell {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestShellStop(int) {
    g_stopRequested = 1;
}

bool hasDisplay() {
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

// The road a user takes through the app, for a run with no one at the screen: through the
// splash screen to the camera screen, around it, to the map and to the help page.
std::string mainRoad() {
    const auto size = ui::SimulatedDevice::shared().profile().screenSize;
    // Where the bar of screen buttons puts its buttons: centred across a bar as wide as the
    // camera picture and 10 points, a quarter of the height apart.
    const auto camera = ui::Image::imageNamed("icon_ar_down.png")->size();
    const auto help = ui::Image::imageNamed("icon_help_down.png")->size();
    const auto map = ui::Image::imageNamed("icon_map_down.png")->size();
    const double barCentre = size.width - (camera.width + 10) / 2;
    const int unit = static_cast<int>(size.height * 0.25);
    std::ostringstream road;
    road << "wait screen SplashScreenViewController\n"
         << "answer 1 3\n" // let the app use the position
         << "wait 1\nsnapshot splash\n"
         << "wait notification loadingDataFinished 90\n"
         << "wait 1\nsnapshot prompt\n"
         << "tap " << size.width / 2 << " " << size.height / 2 << "\n"
         << "wait screen ARViewController\n"
         << "answer 0 3\n" // the camera view's notice
         << "wait 2\nsnapshot camera\n"
         << "heading 30\nwait 1.5\nsnapshot camera-turned\n"
         << "tap " << barCentre << " " << 3 * unit + map.height / 2 << "\n"
         << "wait screen MapViewController\nwait 3\nsnapshot map\n"
         << "tap " << barCentre << " " << unit + help.height / 2 << "\n"
         << "wait screen HelpView\nwait 1\nsnapshot help\n"
         << "quit\n";
    return road.str();
}

class QtHost final : public ui::ApplicationHost {
public:
    QtHost(std::optional<std::vector<ScriptStep>> script, std::filesystem::path snapshotFolder,
           bool offscreen)
        : m_script{std::move(script)}, m_snapshotFolder{std::move(snapshotFolder)},
          m_offscreen{offscreen} {}

    int run(ui::Application& application) override {
        if (m_offscreen) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        const bool walking = !m_script && m_offscreen;
        if (walking) {
            std::string error;
            m_script = parseScript(mainRoad(), error);
        }
        const bool eachStep = !m_snapshotFolder.empty();
        if (m_snapshotFolder.empty()) {
            m_snapshotFolder = foundation::AppHome::cachesDirectory() / "snapshots";
        }

        struct sigaction action {};
        action.sa_handler = requestShellStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);

        static int argc = 1;
        static char name[] = "transmitter-finder";
        static char* argv[] = {name, nullptr};
        QGuiApplication qt{argc, argv};
        ui::setTextMeasurer(std::make_shared<QtTextMeasurer>());

        // Blocks queued from any thread wake the loop, until it has gone.
        auto wakeGuard = std::make_shared<std::mutex>();
        auto alive = std::make_shared<bool>(true);
        dispatch::mainQueue().setWakeHandler([wakeGuard, alive] {
            std::lock_guard lock{*wakeGuard};
            if (*alive) {
                QMetaObject::invokeMethod(
                    qApp, [] { dispatch::mainQueue().drain(); }, Qt::QueuedConnection);
            }
        });

        int code = 0;
        if (!application.launch()) {
            code = 1;
        } else {
            Painter painter;
            ShellWindow window{application, painter};
            window.show();
            application.becomeActive();

            QElapsedTimer elapsed;
            elapsed.start();
            const double clockStart = ui::Clock::shared().now();
            QTimer frames;
            QObject::connect(&frames, &QTimer::timeout, [&] {
                if (g_stopRequested) {
                    QCoreApplication::quit();
                    return;
                }
                ui::Clock::shared().advanceTo(clockStart + elapsed.elapsed() / 1000.0);
                dispatch::mainQueue().drain();
                window.updateTitle();
                window.update();
            });
            frames.start(16);

            std::unique_ptr<ScriptRunner> runner;
            if (m_script) {
                runner = std::make_unique<ScriptRunner>(
                    std::move(*m_script),
                    ScriptRunner::Options{m_snapshotFolder, eachStep, m_offscreen}, window, painter,
                    *application.window());
                runner->start();
            }
            code = qt.exec();
            frames.stop();
            dispatch::mainQueue().drain();
            if (runner && runner->snapshotCount() > 0) {
                std::printf("Snapshots in %s\n", m_snapshotFolder.c_str());
            }
        }
        application.terminate();
        {
            std::lock_guard lock{*wakeGuard};
            *alive = false;
        }
        dispatch::mainQueue().setWakeHandler({});
        ui::setTextMeasurer(nullptr);
        return code;
    }

private:
    std::optional<std::vector<ScriptStep>> m_script;
    std::filesystem::path m_snapshotFolder;
    bool m_offscreen;
};

} // namespace

std::string flagsHelp() {
    return std::string{
               "  --snapshot DIR           write the window as PNG into DIR after each "
               "scripted step\n"
               "  --script FILE            run the event script once the app has "
               "launched\n"
               "  --offscreen              draw into no screen (also without a display)\n"} +
           ui::SimulatedDevice::flagsHelp();
}

bool installHost(std::vector<std::string>& arguments, std::string& error) {
    if (!ui::SimulatedDevice::shared().configureFromArguments(arguments, error)) {
        return false;
    }
    std::optional<std::vector<ScriptStep>> script;
    std::filesystem::path snapshotFolder;
    bool offscreen = !hasDisplay();
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag == "--snapshot" || flag == "--script") {
            if (i + 1 >= arguments.size()) {
                error = flag + " needs a value";
                return false;
            }
            const std::string value = arguments[++i];
            if (flag == "--snapshot") {
                snapshotFolder = value;
                continue;
            }
            std::ifstream in{value};
            if (!in) {
                error = "--script: cannot read " + value;
                return false;
            }
            std::stringstream text;
            text << in.rdbuf();
            script = parseScript(text.str(), error);
            if (!script) {
                error = value + ": " + error;
                return false;
            }
        } else if (flag == "--offscreen") {
            offscreen = true;
        } else {
            rest.push_back(flag);
        }
    }
    arguments = std::move(rest);
    ui::setApplicationHost(
        std::make_unique<QtHost>(std::move(script), std::move(snapshotFolder), offscreen));
    return true;
}

} // namespace shell
