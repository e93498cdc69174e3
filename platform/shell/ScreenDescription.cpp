#include "platform/shell/ScreenDescription.h"

#include "platform/mapkit/AnnotationView.h"
#include "platform/mapkit/MapView.h"
#include "platform/shell/Painter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cxxabi.h>
#include <fstream>
#include <iterator>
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

// With a point whatever the locale: the text is read by machines.
std::string number(double value, int decimals = 1) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string{text, end};
}

std::string frameText(const ui::Rect& frame) {
    return "frame " + number(frame.minX()) + " " + number(frame.minY()) + " " +
           number(frame.width()) + " " + number(frame.height());
}

// Whether a frame in the window's coordinates lies wholly beyond one of the window's edges.
bool isOutside(const ui::Rect& frame, const ui::Size& window) {
    return frame.maxX() <= 0 || frame.maxY() <= 0 || frame.minX() >= window.width ||
           frame.minY() >= window.height;
}

// The page's name: the HTML file beside it in its base folder that holds the text it shows.
std::string pageName(const ui::WebView& page) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry{page.baseURL(), error}, end;
         !error && entry != end; entry.increment(error)) {
        if (entry->path().extension() != ".html") {
            continue;
        }
        std::ifstream in{entry->path(), std::ios::binary};
        const std::string text{std::istreambuf_iterator<char>{in}, {}};
        if (in && text == page.html()) {
            return entry->path().stem().string();
        }
    }
    return "none";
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

bool isShown(const ui::View& view) {
    return !view.isHidden() && view.layer()->presentationOpacity() > 0.0;
}

// The view's shown frame in the window, given where its superview stands there.
ui::Rect windowFrame(const ui::View& view, ui::Point origin) {
    const auto shown = view.presentationFrame();
    return ui::Rect{ui::Point{origin.x + shown.minX(), origin.y + shown.minY()}, shown.size};
}

bool shows(ui::View& view, ui::Point origin, const ui::Size& window, const std::string& name) {
    if (!isShown(view)) {
        return false;
    }
    const auto frame = windowFrame(view, origin);
    if (className(view) == name && !isOutside(frame, window)) {
        return true;
    }
    const auto subviews = view.subviews();
    return std::any_of(subviews.begin(), subviews.end(), [&](const auto& subview) {
        return shows(*subview, frame.origin, window, name);
    });
}

class Describer {
public:
    Describer(std::ostringstream& out, const ui::Size& window) : m_out{out}, m_window{window} {}

    // `origin` is where the view's superview stands in the window.
    void view(ui::View& view, ui::Point origin, int depth) {
        if (!isShown(view)) {
            return;
        }
        const auto frame = windowFrame(view, origin);
        int inner = depth;
        if (auto* map = dynamic_cast<mapkit::MapView*>(&view)) {
            line(depth) << "map " << className(view) << " " << framed(frame) << " pins "
                        << shownPins(*map) << "\n";
            inner = depth + 1;
        } else if (auto* pin = dynamic_cast<mapkit::AnnotationView*>(&view)) {
            const auto& annotation = pin->annotation();
            line(depth) << "pin at " << number(frame.midX()) << " " << number(frame.midY());
            if (annotation) {
                m_out << " coordinate " << number(annotation->coordinate().latitude, 5) << " "
                      << number(annotation->coordinate().longitude, 5) << " title "
                      << quoted(annotation->title().value_or("")) << " subtitle "
                      << quoted(annotation->subtitle().value_or(""));
            }
            m_out << "\n";
        } else if (auto* label = dynamic_cast<ui::Label*>(&view)) {
            line(depth) << "label " << framed(frame) << " text " << quoted(label->text()) << "\n";
        } else if (auto* button = dynamic_cast<ui::Button*>(&view)) {
            line(depth) << "button " << framed(frame) << " picture "
                        << pictureName(button->currentBackgroundImage()) << "\n";
        } else if (auto* image = dynamic_cast<ui::ImageView*>(&view)) {
            line(depth) << "image " << framed(frame) << " picture " << pictureName(image->image())
                        << "\n";
        } else if (auto* page = dynamic_cast<ui::WebView*>(&view)) {
            line(depth) << "page " << framed(frame) << " name " << pageName(*page) << " title "
                        << quoted(pageTitle(page->html())) << "\n";
        } else if (const auto name = className(view); isAppClass(name)) {
            line(depth) << "view " << name << " " << framed(frame) << "\n";
            inner = depth + 1;
        }
        const auto subviews = view.subviews();
        for (const auto& subview : subviews) {
            this->view(*subview, frame.origin, inner);
        }
        if (auto* map = dynamic_cast<mapkit::MapView*>(&view)) {
            callout(*map, frame.origin, inner);
        }
    }

private:
    // The frame, and whether it lies outside the window, where nothing of it is drawn.
    std::string framed(const ui::Rect& frame) const {
        return frameText(frame) + (isOutside(frame, m_window) ? " outside the window" : "");
    }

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

    // `origin` is where the map stands in the window.
    void callout(const mapkit::MapView& map, ui::Point origin, int depth) {
        const auto shown = shownCallout(map);
        if (!shown) {
            return;
        }
        const ui::Rect frame{
            ui::Point{origin.x + shown->frame.minX(), origin.y + shown->frame.minY()},
            shown->frame.size};
        line(depth) << "callout " << framed(frame) << " " << quoted(shown->title) << " "
                    << quoted(shown->subtitle) << "\n";
    }

    std::ostringstream& m_out;
    ui::Size m_window;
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
    Describer{out, window.bounds().size}.view(window, ui::Point{}, 0);
    return out.str();
}

bool showsViewOfClass(ui::Window& window, const std::string& className) {
    return shows(window, ui::Point{}, window.bounds().size, className);
}

} // namespace shell
