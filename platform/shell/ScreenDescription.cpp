#include "platform/shell/ScreenDescription.h"

#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <sstream>
#include <string_view>
#include <typeinfo>

namespace shell {

namespace {

// A text in double quotes, with its quotes, backslashes and line breaks escaped so that it
// stays on its line.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string frameText(const ui::Rect& frame) {
    return "frame " + number(frame.minX()) + " " + number(frame.minY()) + " " +
           number(frame.width()) + " " + number(frame.height());
}

std::string pictureName(const std::shared_ptr<ui::Image>& image) {
    return image && !image->isEmpty() ? image->path().filename().string() : std::string{"none"};
}

// What a page view shows, by its HTML title; empty for a page without one.
std::string pageTitle(const std::string& html) {
    constexpr std::string_view open{"<title>"};
    const auto start = html.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const auto from = start + open.size();
    const auto end = html.find("</title>", from);
    return end == std::string::npos ? std::string{} : html.substr(from, end - from);
}

std::string className(const ui::View& view) {
    const char* mangled = typeid(view).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name{
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free};
    return status == 0 && name ? std::string{name.get()} : std::string{mangled};
}

// Whether the view's class is one of the app's own rather than a platform view.
bool isAppClass(const std::string& name) {
    return name.find("::") == std::string::npos;
}

std::string topScreenClass(ui::Window& window) {
    auto root = window.rootViewController();
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root)) {
        root = navigation->topViewController();
    }
    return root && !root->className().empty() ? root->className() : std::string{"none"};
}

bool shows(ui::View& view, const std::string& name) {
    if (view.isHidden() || view.layer()->presentationOpacity() <= 0.0) {
        return false;
    }
    if (className(view) == name) {
        return true;
    }
    const auto subviews = view.subviews();
    return std::any_of(subviews.begin(), subviews.end(),
                       [&](const auto& subview) { return shows(*subview, name); });
}

class Describer {
public:
    explicit Describer(std::ostringstream& out) : m_out{out} {}

    // `origin` is where the view's superview stands in the window.
    void view(ui::View& view, ui::Point origin, int depth) {
        if (view.isHidden() || view.layer()->presentationOpacity() <= 0.0) {
            return;
        }
        const auto shown = view.presentationFrame();
        const ui::Rect frame{ui::Point{origin.x + shown.minX(), origin.y + shown.minY()},
                             shown.size};
        int inner = depth;
        if (auto* map = dynamic_cast<mapkit::MapView*>(&view)) {
            line(depth) << "map " << className(view) << " " << frameText(frame) << " pins "
                        << shownPins(*map) << "\n";
            inner = depth + 1;
        } else if (auto* pin = dynamic_cast<mapkit::AnnotationView*>(&view)) {
            const auto& annotation = pin->annotation();
            line(depth) << "pin at " << number(frame.midX()) << " " << number(frame.midY());
            if (annotation) {
                char coordinate[64];
                std::snprintf(coordinate, sizeof coordinate, "%.5f %.5f",
                              annotation->coordinate().latitude,
                              annotation->coordinate().longitude);
                m_out << " coordinate " << coordinate << " title "
                      << quoted(annotation->title().value_or("")) << " subtitle "
                      << quoted(annotation->subtitle().value_or(""));
            }
            m_out << "\n";
        } else if (auto* label = dynamic_cast<ui::Label*>(&view)) {
            line(depth) << "label " << frameText(frame) << " text " << quoted(label->text())
                        << "\n";
        } else if (auto* button = dynamic_cast<ui::Button*>(&view)) {
            line(depth) << "button " << frameText(frame) << " picture "
                        << pictureName(button->currentBackgroundImage()) << "\n";
        } else if (auto* page = dynamic_cast<ui::WebView*>(&view)) {
            line(depth) << "page " << frameText(frame) << " title "
                        << quoted(pageTitle(page->html())) << "\n";
        } else if (auto* image = dynamic_cast<ui::ImageView*>(&view)) {
            line(depth) << "image " << frameText(frame) << " picture "
                        << pictureName(image->image()) << "\n";
        } else if (const auto name = className(view); isAppClass(name)) {
            line(depth) << "view " << name << " " << frameText(frame) << "\n";
            inner = depth + 1;
        }
        const auto subviews = view.subviews();
        for (const auto& subview : subviews) {
            this->view(*subview, frame.origin, inner);
        }
        if (auto* map = dynamic_cast<mapkit::MapView*>(&view)) {
            callout(*map, inner);
        }
    }

private:
    std::ostringstream& line(int depth) {
        m_out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
        return m_out;
    }

    static int shownPins(const mapkit::MapView& map) {
        int count = 0;
        for (const auto& annotation : map.annotations()) {
            const auto pin = map.viewForAnnotation(*annotation);
            count += pin && !pin->isHidden() ? 1 : 0;
        }
        return count;
    }

    void callout(const mapkit::MapView& map, int depth) {
        const auto selected = map.selectedAnnotations();
        if (selected.empty()) {
            return;
        }
        const auto pin = map.viewForAnnotation(*selected.front());
        if (!pin || !pin->showsCallout()) {
            return;
        }
        line(depth) << "callout " << quoted(selected.front()->title().value_or("")) << " "
                    << quoted(selected.front()->subtitle().value_or("")) << "\n";
    }

    std::ostringstream& m_out;
};

} // namespace

std::string describeScreen(ui::Window& window) {
    std::ostringstream out;
    out << "screen " << topScreenClass(window) << "\n";
    if (auto alert = window.visibleAlert()) {
        out << "alert " << quoted(alert->title()) << " " << quoted(alert->message()) << " buttons";
        for (const auto& title : alert->buttonTitles()) {
            out << " " << quoted(title);
        }
        out << "\n";
    } else {
        out << "alert none\n";
    }
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(window.rootViewController());
    if (navigation && !navigation->isNavigationBarHidden()) {
        out << "navigation bar\n";
    }
    if (window.isSettingsPanelShown()) {
        out << "settings panel\n";
    }
    window.displayIfNeeded();
    Describer{out}.view(window, ui::Point{}, 0);
    return out.str();
}

bool showsViewOfClass(ui::Window& window, const std::string& className) {
    return shows(window, className);
}

} // namespace shell
