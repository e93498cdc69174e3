#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class NavigationController;
class View;
class ViewController;

// What a storyboard needs to know of a screen class: how to make one, and by name the actions
// its controls send and the outlets its views fill.
struct ViewControllerClass {
    std::function<std::shared_ptr<ViewController>()> make{};
    std::map<std::string, std::function<void(ViewController&, View& sender)>> actions{};
    std::map<std::string, std::function<void(ViewController&, const std::shared_ptr<View>&)>>
        outlets{};
};

// A view class that scenes may hold: how to make one, and how to make the scene's screen its
// delegate ("delegate=owner").
struct ViewClass {
    std::function<std::shared_ptr<View>(const Rect& frame)> make{};
    std::function<void(View&, const std::shared_ptr<ViewController>&)> setDelegate{};
};

// Classes are registered by name before the application launches.
void registerViewControllerClass(const std::string& name, ViewControllerClass viewControllerClass);
void registerViewClass(const std::string& name, ViewClass viewClass);

// An action bound by name: calls the member function on a screen of that class.
template <class Owner>
std::function<void(ViewController&, View&)> storyboardAction(void (Owner::*action)(View&)) {
    return [action](ViewController& target, View& sender) {
        if (auto* owner = dynamic_cast<Owner*>(&target)) {
            (owner->*action)(sender);
        }
    };
}

// An outlet filled by name: hands the view, when it is of the setter's type, to the setter.
template <class Owner, class Target>
std::function<void(ViewController&, const std::shared_ptr<View>&)>
storyboardOutlet(void (Owner::*setter)(std::shared_ptr<Target>)) {
    return [setter](ViewController& target, const std::shared_ptr<View>& view) {
        auto* owner = dynamic_cast<Owner*>(&target);
        auto typed = std::dynamic_pointer_cast<Target>(view);
        if (owner && typed) {
            (owner->*setter)(std::move(typed));
        }
    };
}

// The screens of the app and how they lead to one another, read from a text file in the bundle
// ("<name>.storyboard"). The file, one statement a line ('#' starts a comment line):
//
//   root = SCENE                     the scene at the root of the navigation stack
//   navigationBarHidden = yes|no     whether the stack starts with its bar hidden
//   scene NAME                       starts a scene; what follows belongs to it:
//     class = CLASS                  the registered screen class
//     background = black|white|clear|R,G,B[,A]
//     segue IDENTIFIER -> SCENE      pushes a new screen of that scene
//     view CLASS [frame=X,Y,W,H|fill] [outlet=NAME] [delegate=owner]
//     button [frame=...] [normal=IMAGE] [highlighted=IMAGE] [action=NAME]
//
// Views and buttons are added to the screen's view, in order, when it loads.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    // The main bundle's file; null, with a console line, when it is missing or malformed.
    static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);
    // Null with a message naming the line when the text is malformed.
    static std::shared_ptr<Storyboard> fromText(const std::string& text, std::string& error);

    const std::string& rootScene() const { return m_root; }

    // The navigation stack with a screen of the root scene; when its class is not registered,
    // an empty screen stands at the root, with a console line.
    std::shared_ptr<NavigationController> instantiateInitialViewController();
    // A new screen of the scene; null, with a console line, when the scene or its class is
    // not known.
    std::shared_ptr<ViewController>
    instantiateViewControllerWithIdentifier(const std::string& scene);

    // For ViewController: the segue from the screen's scene, and the scene's elements.
    void performSegue(ViewController& source, const std::string& identifier);
    void buildScene(ViewController& viewController);

private:
    struct Element {
        bool isButton{false};
        std::string className;
        std::optional<Rect> frame; // none: the screen view's bounds
        std::string outlet;
        bool delegateOwner{false};
        std::string normalImage;
        std::string highlightedImage;
        std::string action;
    };
    struct Scene {
        std::string className;
        std::optional<Color> background;
        std::map<std::string, std::string> segues;
        std::vector<Element> elements;
    };

    Storyboard() = default;

    std::string m_root;
    bool m_barHidden{false};
    std::map<std::string, Scene> m_scenes;
};

} // namespace ui
