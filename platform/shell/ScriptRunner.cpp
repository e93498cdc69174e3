#include "platform/shell/ScriptRunner.h"

#include "platform/dispatch/Queue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/Painter.h"
#include "platform/shell/ShellWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SimulatedDevice.h"
#include "platform/ui/Window.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <cstdio>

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
    case Kind::quit:
        return "quit";
    }
    return "step";
}

} // namespace

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps, Options options, ShellWindow& window,
                           Painter& painter, ui::Window& model)
    : m_steps{std::move(steps)}, m_options{std::move(options)}, m_window{window},
      m_painter{painter}, m_model{model} {
    for (const auto& step : m_steps) {
        if (step.kind == Kind::waitNotification && !m_posted.contains(step.word)) {
            m_posted.emplace(step.word, std::make_unique<std::atomic<int>>(0));
        }
    }
    for (auto& [name, count] : m_posted) {
        foundation::NotificationCenter::defaultCenter().addObserver(
            this, name, [counter = count.get()](const auto&) { ++*counter; });
    }
    QObject::connect(&m_timer, &QTimer::timeout, [this] { advance(); });
}

ScriptRunner::~ScriptRunner() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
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
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", step.timeout);
        fail(step, "no " + what + " within " + seconds + " s");
        return true;
    };
    switch (step.kind) {
    case Kind::wait:
        return elapsed >= step.numbers[0];
    case Kind::waitNotification: {
        auto& consumed = m_consumed[step.word];
        if (m_posted.at(step.word)->load() > consumed) {
            ++consumed;
            return true;
        }
        return timedOut("notification " + step.word);
    }
    case Kind::waitScreen:
        return topScreenClass(m_model) == step.word || timedOut("screen " + step.word);
    case Kind::waitAlert:
        return m_model.visibleAlert() != nullptr || timedOut("alert");
    case Kind::tap:
        m_model.tap({step.numbers[0], step.numbers[1]});
        return true;
    case Kind::answer: {
        auto alert = m_model.visibleAlert();
        if (!alert) {
            return elapsed >= step.timeout; // none came: go on
        }
        const auto layout = m_model.alertLayout(*alert);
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
            fail(step, "no key \"" + step.word + "\" drives the device");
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
    case Kind::snapshot:
        snapshot(step.word);
        return true;
    case Kind::quit:
        m_ended = true;
        m_timer.stop();
        QCoreApplication::quit();
        return true;
    }
    return true;
}

void ScriptRunner::finishStep(const ScriptStep& step) {
    m_window.updateTitle();
    m_window.update();
    if (m_options.snapshotEachStep && step.kind != Kind::snapshot) {
        snapshot(kindName(step.kind));
    }
}

void ScriptRunner::fail(const ScriptStep& step, const std::string& message) {
    std::fprintf(stderr, "Script line %d (%s): %s\n", step.line, step.text.c_str(),
                 message.c_str());
    snapshot("failed");
    m_ended = true;
    m_timer.stop();
    QCoreApplication::exit(1);
}

void ScriptRunner::snapshot(const std::string& name) {
    std::error_code error;
    std::filesystem::create_directories(m_options.snapshotFolder, error);
    char number[16];
    std::snprintf(number, sizeof number, "%03d-", ++m_snapshots);
    const auto path = m_options.snapshotFolder / (number + name + ".png");
    dispatch::mainQueue().drain();
    if (!m_painter.render(m_model).save(QString::fromStdString(path.string()), "PNG")) {
        std::fprintf(stderr, "Could not write the snapshot %s\n", path.c_str());
    }
}

} // namespace shell
