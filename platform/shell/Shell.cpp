#include "platform/shell/Shell.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/AppHome.h"
#include "platform/shell/NotificationRecorder.h"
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
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>
#include <wayland-client-core.h>

namespace shell {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestShellStop(int) {
    g_stopRequested = 1;
}

// What Qt and libwayland say while the display opens, held back: when the display cannot be
// opened, their own lines (and Qt's advice to reinstall, before an abort) give way to one line
// of ours.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
    // libwayland's, which goes to the console as it was written.
    bool fromWayland{false};
};
QtMessageHandler g_passedOnTo = nullptr;
// Qt's platforms may say something from threads of their own.
std::mutex g_heldGuard;
std::vector<HeldMessage> g_heldMessages;

// Qt notes where its runtime files go instead at every start without XDG_RUNTIME_DIR; that is
// never why a display did not open.
bool tellsWhy(const HeldMessage& held) {
    return (held.type == QtWarningMsg || held.type == QtCriticalMsg) &&
           !held.text.startsWith(QLatin1String{"QStandardPaths:"});
}

// Why the display did not open: what was said while it opened, else `fallback` (Qt's last
// word, of which the first line is the reason).
[[noreturn]] void endWithoutTheDisplay(const QString& fallback) {
    std::string reason;
    std::lock_guard lock{g_heldGuard};
    for (const auto& held : g_heldMessages) {
        if (tellsWhy(held)) {
            reason += (reason.empty() ? "" : "; ") + held.text.trimmed().toStdString();
        }
    }
    if (reason.empty()) {
        reason = fallback.section(QLatin1Char{'\n'}, 0, 0).trimmed().toStdString();
    }
    std::fprintf(stderr, "The display could not be opened (%s); --offscreen runs without one\n",
                 reason.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

void holdWhileOpeningTheDisplay(QtMsgType type, const QMessageLogContext& context,
                                const QString& message) {
    if (type == QtFatalMsg) {
        // Qt has found no platform that starts.
        endWithoutTheDisplay(message);
    }
    std::lock_guard lock{g_heldGuard};
    g_heldMessages.push_back({type, context.category ? context.category : "", message});
}

// libwayland's lines come here, not straight to the console, while the display opens.
void holdFromWayland(const char* format, va_list arguments) {
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0) {
        return;
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    std::lock_guard lock{g_heldGuard};
    g_heldMessages.push_back({QtWarningMsg, "wayland", QString::fromStdString(text), true});
}

// As libwayland writes them by itself.
void writeFromWayland(const char* format, va_list arguments) {
    std::vfprintf(stderr, format, arguments);
}

// The messages from the opening of a display that did open go on as they came.
void passOnHeldMessages() {
    qInstallMessageHandler(g_passedOnTo);
    wl_log_set_handler_client(writeFromWayland);
    std::lock_guard lock{g_heldGuard};
    for (const auto& held : g_heldMessages) {
        if (held.fromWayland) {
            std::fputs(held.text.toStdString().c_str(), stderr);
            continue;
        }
        const QMessageLogContext context{nullptr, 0, nullptr, held.category.c_str()};
        if (g_passedOnTo) {
            g_passedOnTo(held.type, context, held.text);
        } else {
            qt_message_output(held.type, context, held.text);
        }
    }
    g_heldMessages.clear();
}

// A number as the script reads it, whatever the locale.
std::string scriptNumber(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string{text, end};
}

} // namespace

bool hasDisplay() {
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform) {
        // The first platform of the list, without its options.
        const std::string first{platform, std::strcspn(platform, ";:")};
        for (const char* screenless :
             {"offscreen", "minimal", "minimalegl", "vnc", "vkkhrdisplay"}) {
            if (first == screenless) {
                return false;
            }
        }
        // These draw on the machine's own screen, with no display server.
        if (first == "eglfs" || first == "linuxfb") {
            return true;
        }
    }
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

namespace {

// The script of the main road: through the splash screen and its questions, the camera
// screen's stops (or the notice that there is no camera view), the map and the help page.
std::string mainRoadScript(const MainRoad& road) {
    const auto size = ui::SimulatedDevice::shared().profile().screenSize;
    // Where the bar of screen buttons puts its buttons: centred across a bar as wide as the
    // camera picture and 10 points, a quarter of the height apart.
    // A picture that cannot be read has no size; the app itself then tells what is missing.
    auto sizeOf = [](const char* name) {
        const auto image = ui::Image::imageNamed(name);
        return image ? image->size() : ui::Size{};
    };
    const auto camera = sizeOf("icon_ar_down.png");
    const auto help = sizeOf("icon_help_down.png");
    const auto map = sizeOf("icon_map_down.png");
    const double barCentre = size.width - (camera.width + 10) / 2;
    const int unit = static_cast<int>(size.height * 0.25);
    auto tap = [](double x, double y) {
        return "tap " + scriptNumber(x) + " " + scriptNumber(y) + "\n";
    };
    std::string script = "wait screen SplashScreenViewController\n"
                         "answer 1 3\n" // let the app use the position, when it asks
                         "wait 1\nsnapshot splash\n"
                         "wait notification loadingDataFinished " +
                         std::to_string(road.listCheckBound.count()) +
                         "\n"
                         "wait 1\nsnapshot prompt\n" +
                         tap(size.width / 2, size.height / 2);
    if (road.cameraView) {
        script += "wait screen ARViewController\n"
                  "answer 0 3\n" // the camera view's notice
                  "wait 2\n";
        if (road.cameraStops.empty()) {
            script += "snapshot camera\n";
        }
        for (const auto& stop : road.cameraStops) {
            script += "heading " + scriptNumber(stop.heading) + "\ntilt " +
                      scriptNumber(stop.tilt) + "\nwait 1.5\nsnapshot " + stop.name + "\n";
        }
        script += tap(barCentre, 3 * unit + map.height / 2);
    } else {
        script += "answer 0 5\n"; // the notice that there is no camera view leads to the map
    }
    script += "wait screen MapViewController\nwait 3\nsnapshot map\n" +
              tap(barCentre, unit + help.height / 2) +
              "wait screen HelpView\nwait 1\nsnapshot help\n"
              "quit\n";
    return script;
}

class QtHost final : public ui::ApplicationHost {
public:
    QtHost(std::optional<std::vector<ScriptStep>> script, std::filesystem::path snapshotFolder,
           bool offscreen, std::function<MainRoad()> road)
        : m_script{std::move(script)}, m_snapshotFolder{std::move(snapshotFolder)},
          m_offscreen{offscreen}, m_road{std::move(road)} {}

    int run(ui::Application& application) override {
        if (m_offscreen) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        // With no one at the screen, or asked for its snapshots, the app walks by itself.
        const bool walking = !m_script && (m_offscreen || !m_snapshotFolder.empty());
        if (walking) {
            std::string error;
            m_script = parseScript(mainRoadScript(m_road ? m_road() : MainRoad{}), error);
            if (!m_script) {
                std::fprintf(stderr, "The main road's script is malformed: %s\n", error.c_str());
                return 1;
            }
        }
        const bool eachStep = !m_snapshotFolder.empty() && !walking;

        struct sigaction action {};
        action.sa_handler = requestShellStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);

        static int argc = 1;
        static char name[] = "transmitter-finder";
        static char* argv[] = {name, nullptr};
        g_passedOnTo = qInstallMessageHandler(holdWhileOpeningTheDisplay);
        wl_log_set_handler_client(holdFromWayland);
        QGuiApplication qt{argc, argv};
        // A platform may start without a screen (linuxfb without a frame buffer), and the
        // first window would then abort.
        if (QGuiApplication::screens().isEmpty()) {
            endWithoutTheDisplay(QStringLiteral("the platform found no screen"));
        }
        // Qt takes the whole locale from the environment; the C library's numbers (in logs,
        // descriptions, console lines) keep their decimal point.
        std::setlocale(LC_NUMERIC, "C");
        passOnHeldMessages();
        ui::setTextMeasurer(std::make_shared<QtTextMeasurer>());

        if (m_snapshotFolder.empty()) {
            m_snapshotFolder = foundation::AppHome::cachesDirectory() / "snapshots";
        }
        if (walking) {
            std::printf("Walking the main road; snapshots into %s\n", m_snapshotFolder.c_str());
            std::fflush(stdout);
        }
        ui::SimulatedDevice::shared().keepPermissionIn(foundation::AppHome::root() / "device.ini");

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

        // From launch on, so that a wait cannot miss a post that came before it began.
        NotificationRecorder posts{m_script ? ScriptRunner::awaitedNotifications(*m_script)
                                            : std::set<std::string>{}};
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
            QObject::connect(&frames, &QTimer::timeout, &window, [&] {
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
                ScriptRunner::Options options{m_snapshotFolder, eachStep, m_offscreen || walking,
                                              walking};
                runner =
                    std::make_unique<ScriptRunner>(std::move(*m_script), std::move(options), posts,
                                                   window, painter, *application.window());
                runner->start();
            }
            code = qt.exec();
            frames.stop();
            dispatch::mainQueue().drain();
            if (runner && runner->snapshotCount() > 0) {
                std::printf("Snapshots in %s\n", m_snapshotFolder.c_str());
            }
            // The runner goes before the window it drives.
            runner.reset();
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
    std::function<MainRoad()> m_road;
};

} // namespace

std::string flagsHelp() {
    return std::string{
               "  --snapshot DIR           write PNG snapshots, each with its text description,\n"
               "                           into DIR: after each step of a script, or of each\n"
               "                           screen on the main road's walk\n"
               "  --script FILE            run the event script once the app has launched\n"
               "  --offscreen              draw into no screen, as without a display\n"} +
           ui::SimulatedDevice::flagsHelp();
}

bool installHost(std::vector<std::string>& arguments, std::string& error,
                 std::function<MainRoad()> road) {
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
            // Most likely the value was left out; the flag would be lost in a name.
            if (value.starts_with("--")) {
                error = flag + " needs a " + (flag == "--snapshot" ? "folder" : "file") +
                        ", not the flag \"" + value + "\"";
                return false;
            }
            if (flag == "--snapshot") {
                snapshotFolder = value;
                continue;
            }
            std::error_code kind;
            if (!std::filesystem::is_regular_file(value, kind)) {
                error = "--script: " + value + " is no readable file" +
                        (kind ? " (" + kind.message() + ")" : std::string{});
                return false;
            }
            std::ifstream in{value};
            std::stringstream text;
            text << in.rdbuf();
            if (!in || in.bad()) {
                error = "--script: cannot read " + value;
                return false;
            }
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
    ui::setApplicationHost(std::make_unique<QtHost>(std::move(script), std::move(snapshotFolder),
                                                    offscreen, std::move(road)));
    return true;
}

} // namespace shell
