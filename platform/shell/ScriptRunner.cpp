#include "platform/shell/ScriptRunner.h"

#include "platform/dispatch/Queue.h"
#include "platform/shell/NotificationRecorder.h"
#include "platform/shell/Painter.h"
#include "platform/shell/ScreenDescription.h"
#include "platform/shell/ShellWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/Window.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImageWriter>
#include <QKeySequence>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace shell {

namespace {

using Kind = ScriptStep::Kind;

std::string topScreenClass(ui::Window& window) {
    auto root = window.rootViewController();
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root)) {
        root = navigation->topViewController();
    }
    return root ? root->className() : std::string{};
}

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::wait:
    case Kind::waitNotification:
    case Kind::waitScreen:
    case Kind::waitAlert:
    case Kind::waitView:
        return "wait";
    case Kind::tap:
        return "tap";
    case Kind::answer:
        return "answer";
    case Kind::key:
        return "key";
    case Kind::heading:
        return "heading";
    case Kind::tilt:
        return "tilt";
    case Kind::roll:
        return "roll";
    case Kind::position:
        return "position";
    case Kind::orientation:
        return "orientation";
    case Kind::services:
        return "services";
    case Kind::permission:
        return "permission";
    case Kind::snapshot:
        return "snapshot";
    case Kind::describe:
        return "describe";
    case Kind::quit:
        return "quit";
    }
    return "step";
}

// Writes the bytes as the file's whole content; false with the system's reason when they could
// not all be written, and then no part of them stays behind to be taken for the file.
bool writeWhole(const std::filesystem::path& path, const QByteArray& bytes, std::string& reason) {
    // Plain calls, so that the reason is the system's own, in the user's language, whatever
    // step failed: Qt's buffered file can lose it between the write and the flush.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const char* next = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    int failure = 0;
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            failure = written < 0 ? errno : ENOSPC;
            break;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure == 0) {
        return true;
    }
    reason = std::strerror(failure);
    std::error_code removal;
    if (!std::filesystem::remove(path, removal) && removal) {
        reason += "; what was written cannot be removed: " + removal.message();
    }
    return false;
}

} // namespace

std::set<std::string> ScriptRunner::awaitedNotifications(const std::vector<ScriptStep>& steps) {
    std::set<std::string> names;
    for (const auto& step : steps) {
        if (step.kind == Kind::waitNotification) {
            names.insert(step.word);
        }
    }
    return names;
}

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps, Options options,
                           NotificationRecorder& posts, ShellWindow& window, Painter& painter,
                           ui::Window& model)
    : m_steps{std::move(steps)}, m_options{std::move(options)}, m_window{window},
      m_painter{painter}, m_posts{posts}, m_model{model} {
    // The timer is the runner's own member, so the connection goes with the runner.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { advance(); });
}

void ScriptRunner::start() {
    m_timer.start(20);
}

void ScriptRunner::advance() {
    while (!m_ended && m_next < m_steps.size()) {
        const auto& step = m_steps[m_next];
        if (!m_stepStarted) {
            m_stepStarted = true;
            m_stepTime.start();
        }
        dispatch::mainQueue().drain();
        if (m_options.answerUnexpectedAlerts && answeredUnexpectedAlert()) {
            return; // the next round goes on with the same step
        }
        if (!run(step)) {
            return;
        }
        if (m_ended) {
            return;
        }
        finishStep(step);
        ++m_next;
        m_stepStarted = false;
    }
    if (!m_ended) {
        m_ended = true;
        m_timer.stop();
        if (m_options.quitAtEnd) {
            QCoreApplication::quit();
        }
    }
}

bool ScriptRunner::run(const ScriptStep& step) {
    auto& device = ui::SimulatedDevice::shared();
    const double elapsed = m_stepTime.elapsed() / 1000.0;
    auto timedOut = [&](const std::string& what) {
        if (elapsed < step.timeout) {
            return false;
        }
        // As the script writes it, with its point whatever the locale.
        char seconds[32];
        const auto end = std::to_chars(seconds, seconds + sizeof seconds, step.timeout).ptr;
        fail(step, "no " + what + " within " + std::string{seconds, end} + " s");
        return true;
    };
    switch (step.kind) {
    case Kind::wait:
        return elapsed >= step.numbers[0];
    case Kind::waitNotification:
        return m_posts.take(step.word) || timedOut("notification " + step.word);
    case Kind::waitScreen:
        return topScreenClass(m_model) == step.word || timedOut("screen " + step.word);
    case Kind::waitAlert:
        return m_model.visibleAlert() != nullptr || timedOut("alert");
    case Kind::waitView:
        return showsViewOfClass(m_model, step.word) || timedOut("view " + step.word);
    case Kind::tap:
        m_model.tap({step.numbers[0], step.numbers[1]});
        return true;
    case Kind::answer: {
        auto alert = m_model.visibleAlert();
        if (!alert) {
            return elapsed >= step.timeout; // none came: go on
        }
        const auto layout = m_model.alertLayout(*alert);
        // A whole number from 0 to 99, as the script was read.
        const auto index = static_cast<std::size_t>(step.numbers[0]);
        if (index >= layout.buttons.size()) {
            fail(step, "the alert has no button " + std::to_string(index));
            return true;
        }
        const auto& button = layout.buttons[index];
        m_model.tap({button.midX(), button.midY()});
        return true;
    }
    case Kind::key: {
        const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(step.word));
        if (sequence.isEmpty() ||
            !m_window.pressKey(sequence[0].key(), sequence[0].keyboardModifiers())) {
            fail(step, "no key \"" + step.word +
                           "\" is taken by the window (keys go by their Qt names: Left, W, PgDown, "
                           "Space)");
        }
        return true;
    }
    case Kind::heading:
        device.setCameraHeading(step.numbers[0]);
        return true;
    case Kind::tilt:
        device.setTilt(step.numbers[0]);
        return true;
    case Kind::roll:
        device.setRoll(step.numbers[0]);
        return true;
    case Kind::position:
        device.setPosition({step.numbers[0], step.numbers[1]},
                           step.numbers.size() == 3 ? step.numbers[2] : device.altitude());
        return true;
    case Kind::orientation: {
        static const std::map<std::string, ui::DeviceOrientation> names{
            {"portrait", ui::DeviceOrientation::portrait},
            {"upside-down", ui::DeviceOrientation::portraitUpsideDown},
            {"landscape-left", ui::DeviceOrientation::landscapeLeft},
            {"landscape-right", ui::DeviceOrientation::landscapeRight},
            {"face-up", ui::DeviceOrientation::faceUp},
            {"face-down", ui::DeviceOrientation::faceDown},
        };
        device.setOrientation(names.at(step.word));
        return true;
    }
    case Kind::services:
        device.setLocationServicesEnabled(step.word == "on");
        return true;
    case Kind::permission:
        device.setPermission(step.word == "granted"  ? ui::LocationPermission::authorizedWhenInUse
                             : step.word == "denied" ? ui::LocationPermission::denied
                                                     : ui::LocationPermission::notDetermined);
        return true;
    case Kind::snapshot: {
        std::string error;
        if (!snapshot(step.word, error)) {
            fail(step, error);
        }
        return true;
    }
    case Kind::describe: {
        std::string error;
        if (!describe(step.word, error)) {
            fail(step, error);
        }
        return true;
    }
    case Kind::quit:
        m_ended = true;
        m_timer.stop();
        QCoreApplication::quit();
        return true;
    }
    return true;
}

bool ScriptRunner::answeredUnexpectedAlert() {
    auto alert = m_model.visibleAlert();
    if (!alert) {
        return false;
    }
    // An alert is expected by a step that answers or awaits one, and by the wait just before
    // such a step; an answer expects only an alert that has the button it asks for.
    auto awaits = [](const ScriptStep& step) {
        return step.kind == Kind::answer || step.kind == Kind::waitAlert;
    };
    const auto& step = m_steps[m_next];
    const auto buttons = alert->buttonTitles().size();
    if (step.kind == Kind::answer && static_cast<std::size_t>(step.numbers[0]) < buttons) {
        return false;
    }
    if (step.kind == Kind::waitAlert) {
        return false;
    }
    const bool waits = step.kind == Kind::wait || step.kind == Kind::waitNotification ||
                       step.kind == Kind::waitScreen || step.kind == Kind::waitView;
    if (waits && m_next + 1 < m_steps.size() && awaits(m_steps[m_next + 1])) {
        return false;
    }
    const auto layout = m_model.alertLayout(*alert);
    if (layout.buttons.empty()) {
        return false; // nothing to answer it with; the step's own wait ends the walk
    }
    std::string error;
    if (!snapshot("alert", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    std::fprintf(stderr, "Walk: the alert \"%s\" came up unexpected; answered \"%s\"\n",
                 alert->title().c_str(), alert->buttonTitles().front().c_str());
    m_model.tap({layout.buttons.front().midX(), layout.buttons.front().midY()});
    m_window.update();
    return true;
}

void ScriptRunner::finishStep(const ScriptStep& step) {
    m_window.updateTitle();
    m_window.update();
    if (m_options.snapshotEachStep && step.kind != Kind::snapshot && !m_ended) {
        std::string error;
        if (!snapshot(kindName(step.kind), error)) {
            fail(step, error);
        }
    }
}

void ScriptRunner::fail(const ScriptStep& step, const std::string& message) {
    std::fprintf(stderr, "Script line %d (%s): %s\n", step.line, printable(step.text).c_str(),
                 printable(message).c_str());
    m_ended = true;
    std::string error;
    if (!snapshot("failed", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    m_timer.stop();
    QCoreApplication::exit(1);
}

bool ScriptRunner::snapshot(const std::string& name, std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(m_options.snapshotFolder, made);
    char number[16];
    std::snprintf(number, sizeof number, "%03d-", m_snapshots + 1);
    const auto path = m_options.snapshotFolder / (number + name + ".png");
    dispatch::mainQueue().drain();
    QByteArray picture;
    QBuffer buffer{&picture};
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer{&buffer, "PNG"};
    if (!writer.write(m_painter.render(m_model))) {
        error = "could not write the snapshot " + path.string() + " (" +
                writer.errorString().toStdString() + ")";
        return false;
    }
    if (!writeWhole(path, picture, error)) {
        error = "could not write the snapshot " + path.string() + " (" +
                (made ? made.message() : error) + ")";
        return false;
    }
    ++m_snapshots;
    return describe(std::filesystem::path{path}.replace_extension(".txt"), error);
}

bool ScriptRunner::describe(const std::filesystem::path& file, std::string& error) {
    dispatch::mainQueue().drain();
    const std::string text = describeScreen(m_model);
    if (!writeWhole(file, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
                    error)) {
        error = "could not write " + file.string() + " (" + error + ")";
        return false;
    }
    return true;
}

} // namespace shell
