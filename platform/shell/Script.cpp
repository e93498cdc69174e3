#include "platform/shell/Script.h"

#include "platform/ui/SimulatedDevice.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace shell {

namespace {

std::optional<double> number(const std::string& text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Longer than any run a script drives; keeps a time well inside what a timer counts.
constexpr double kLongestWait = 24 * 60 * 60;
// Taps land on the window; this keeps a point far outside it still an ordinary number.
constexpr double kFarthestTap = 100000;

bool isSeconds(double value) {
    return value >= 0 && value <= kLongestWait;
}

} // namespace

std::optional<std::vector<ScriptStep>> parseScript(const std::string& text, std::string& error) {
    using Kind = ScriptStep::Kind;
    std::vector<ScriptStep> steps;
    std::istringstream in{text};
    int line = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++line;
        std::istringstream words{raw};
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) {
            tokens.push_back(word);
        }
        if (tokens.empty() || tokens[0][0] == '#') {
            continue;
        }
        auto fail = [&](const std::string& message) {
            error = "script line " + std::to_string(line) + ": " + message;
            return std::nullopt;
        };
        ScriptStep step;
        step.line = line;
        step.text = raw;
        const std::string& command = tokens[0];
        // Reads tokens[from..] as numbers: at least `least`, at most `most`.
        auto numbersFrom = [&](std::size_t from, std::size_t least, std::size_t most) {
            if (tokens.size() < from + least || tokens.size() > from + most) {
                return false;
            }
            for (std::size_t i = from; i < tokens.size(); ++i) {
                auto value = number(tokens[i]);
                if (!value) {
                    return false;
                }
                step.numbers.push_back(*value);
            }
            return true;
        };
        auto choice = [&](const std::set<std::string>& allowed) {
            return tokens.size() == 2 && allowed.contains(tokens[1]);
        };
        // "NAME [TIMEOUT]" from tokens[from].
        auto nameAndTimeout = [&](std::size_t from) {
            if (tokens.size() < from + 1 || tokens.size() > from + 2) {
                return false;
            }
            step.word = tokens[from];
            if (tokens.size() == from + 2) {
                auto timeout = number(tokens[from + 1]);
                if (!timeout || !isSeconds(*timeout)) {
                    return false;
                }
                step.timeout = *timeout;
            }
            return true;
        };

        if (command == "wait" && tokens.size() >= 2 && tokens[1] == "notification") {
            step.kind = Kind::waitNotification;
            if (!nameAndTimeout(2)) {
                return fail("wait notification NAME [TIMEOUT]");
            }
        } else if (command == "wait" && tokens.size() >= 2 && tokens[1] == "screen") {
            step.kind = Kind::waitScreen;
            if (!nameAndTimeout(2)) {
                return fail("wait screen CLASS [TIMEOUT]");
            }
        } else if (command == "wait" && tokens.size() >= 2 && tokens[1] == "view") {
            step.kind = Kind::waitView;
            if (!nameAndTimeout(2)) {
                return fail("wait view CLASS [TIMEOUT]");
            }
        } else if (command == "wait" && tokens.size() >= 2 && tokens[1] == "alert") {
            step.kind = Kind::waitAlert;
            if (!numbersFrom(2, 0, 1) || (!step.numbers.empty() && !isSeconds(step.numbers[0]))) {
                return fail("wait alert [TIMEOUT]");
            }
            if (!step.numbers.empty()) {
                step.timeout = step.numbers[0];
            }
        } else if (command == "wait") {
            step.kind = Kind::wait;
            if (!numbersFrom(1, 1, 1) || !isSeconds(step.numbers[0])) {
                return fail("wait SECONDS (up to a day)");
            }
        } else if (command == "tap") {
            step.kind = Kind::tap;
            if (!numbersFrom(1, 2, 2) || std::abs(step.numbers[0]) > kFarthestTap ||
                std::abs(step.numbers[1]) > kFarthestTap) {
                return fail("tap X Y");
            }
        } else if (command == "answer") {
            step.kind = Kind::answer;
            step.timeout = 3.0;
            // The index becomes an integer: a whole number, and a small one.
            if (!numbersFrom(1, 1, 2) || step.numbers[0] < 0 || step.numbers[0] >= 100 ||
                step.numbers[0] != std::floor(step.numbers[0]) ||
                (step.numbers.size() == 2 && !isSeconds(step.numbers[1]))) {
                return fail("answer INDEX [TIMEOUT] (INDEX a whole number from 0 to 99)");
            }
            if (step.numbers.size() == 2) {
                step.timeout = step.numbers[1];
            }
        } else if (command == "key") {
            step.kind = Kind::key;
            if (tokens.size() != 2) {
                return fail("key NAME");
            }
            step.word = tokens[1];
        } else if (command == "heading" || command == "tilt" || command == "roll") {
            step.kind = command == "heading" ? Kind::heading
                        : command == "tilt"  ? Kind::tilt
                                             : Kind::roll;
            if (!numbersFrom(1, 1, 1)) {
                return fail(command + " DEGREES");
            }
            if (step.kind == Kind::tilt && std::abs(step.numbers[0]) > 90) {
                return fail("tilt DEGREES, within -90 and 90");
            }
            if (step.kind == Kind::roll && std::abs(step.numbers[0]) > 180) {
                return fail("roll DEGREES, within -180 and 180");
            }
        } else if (command == "position") {
            step.kind = Kind::position;
            if (!numbersFrom(1, 2, 3) || std::abs(step.numbers[0]) > 90 ||
                std::abs(step.numbers[1]) > 180 ||
                (step.numbers.size() == 3 &&
                 (step.numbers[2] < ui::SimulatedDevice::lowestAltitude ||
                  step.numbers[2] > ui::SimulatedDevice::highestAltitude))) {
                return fail("position LAT LON [ALT]");
            }
        } else if (command == "orientation") {
            step.kind = Kind::orientation;
            if (!choice({"portrait", "upside-down", "landscape-left", "landscape-right", "face-up",
                         "face-down"})) {
                return fail("orientation portrait|upside-down|landscape-left|landscape-right|"
                            "face-up|face-down");
            }
            step.word = tokens[1];
        } else if (command == "services") {
            step.kind = Kind::services;
            if (!choice({"on", "off"})) {
                return fail("services on|off");
            }
            step.word = tokens[1];
        } else if (command == "permission") {
            step.kind = Kind::permission;
            if (!choice({"undetermined", "denied", "granted"})) {
                return fail("permission undetermined|denied|granted");
            }
            step.word = tokens[1];
        } else if (command == "snapshot") {
            step.kind = Kind::snapshot;
            if (tokens.size() > 2) {
                return fail("snapshot [NAME]");
            }
            step.word = tokens.size() == 2 ? tokens[1] : "snapshot";
            // The name becomes a file name: nothing that could leave the folder.
            if (step.word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789-_") != std::string::npos) {
                return fail("a snapshot name takes letters, digits, '-' and '_' only");
            }
        } else if (command == "describe") {
            step.kind = Kind::describe;
            if (tokens.size() != 2) {
                return fail("describe FILE");
            }
            // The system would take the name only up to the NUL, and write another file.
            if (tokens[1].find('\0') != std::string::npos) {
                return fail("describe FILE: the name \"" + printable(tokens[1]) +
                            "\" holds a NUL byte");
            }
            step.word = tokens[1];
        } else if (command == "quit") {
            step.kind = Kind::quit;
            if (tokens.size() != 1) {
                return fail("quit takes nothing");
            }
        } else {
            return fail("unknown step \"" + printable(command) + "\"");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::string printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace shell
