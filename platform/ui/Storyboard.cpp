#include "platform/ui/Storyboard.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace ui {

namespace {

std::map<std::string, ViewControllerClass>& viewControllerClasses() {
    static std::map<std::string, ViewControllerClass> classes;
    return classes;
}

std::map<std::string, ViewClass>& viewClasses() {
    static std::map<std::string, ViewClass> classes;
    return classes;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in{text};
    std::vector<std::string> out;
    for (std::string word; in >> word;) {
        out.push_back(word);
    }
    return out;
}

std::optional<std::vector<double>> numbers(const std::string& text) {
    std::vector<double> out;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double value = 0;
        const auto [stop, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc{} || stop != part.data() + part.size() ||
            !std::isfinite(value)) {
            return std::nullopt;
        }
        out.push_back(value);
        if (comma == std::string::npos) {
            return out;
        }
        start = comma + 1;
    }
}

std::optional<Color> colorNamed(const std::string& text) {
    if (text == "black") {
        return Color::black();
    }
    if (text == "white") {
        return Color::white();
    }
    if (text == "clear") {
        return Color::clear();
    }
    auto parts = numbers(text);
    if (!parts || parts->size() < 3 || parts->size() > 4) {
        return std::nullopt;
    }
    return Color::rgba((*parts)[0], (*parts)[1], (*parts)[2], parts->size() == 4 ? (*parts)[3] : 1);
}

} // namespace

void registerViewControllerClass(const std::string& name, ViewControllerClass viewControllerClass) {
    viewControllerClasses()[name] = std::move(viewControllerClass);
}

void registerViewClass(const std::string& name, ViewClass viewClass) {
    viewClasses()[name] = std::move(viewClass);
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
    const auto path = foundation::Bundle::mainBundle().pathForResource(name, "storyboard");
    if (!path) {
        std::fprintf(stderr, "Storyboard \"%s\" is not in the bundle\n", name.c_str());
        return nullptr;
    }
    std::ifstream in{*path};
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto storyboard = fromText(text.str(), error);
    if (!storyboard) {
        std::fprintf(stderr, "Storyboard \"%s\": %s\n", name.c_str(), error.c_str());
    }
    return storyboard;
}

std::shared_ptr<Storyboard> Storyboard::fromText(const std::string& text, std::string& error) {
    std::shared_ptr<Storyboard> storyboard{new Storyboard};
    std::istringstream in{text};
    Scene* scene = nullptr;
    std::string sceneName;
    int number = 0;
    auto fail = [&](const std::string& message) {
        error = "line " + std::to_string(number) + ": " + message;
        return nullptr;
    };
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto tokens = words(line);
        if (tokens[0] == "scene") {
            if (tokens.size() != 2) {
                return fail("a scene needs one name");
            }
            sceneName = tokens[1];
            auto [entry, added] = storyboard->m_scenes.try_emplace(sceneName);
            if (!added) {
                return fail("scene \"" + sceneName + "\" comes twice");
            }
            scene = &entry->second;
            continue;
        }
        if (tokens[0] == "segue" || tokens[0] == "view" || tokens[0] == "button") {
            if (!scene) {
                return fail(tokens[0] + " outside a scene");
            }
            if (tokens[0] == "segue") {
                if (tokens.size() != 4 || tokens[2] != "->") {
                    return fail("a segue reads: segue IDENTIFIER -> SCENE");
                }
                scene->segues[tokens[1]] = tokens[3];
                continue;
            }
            Element element;
            element.isButton = tokens[0] == "button";
            std::size_t first = 1;
            if (!element.isButton) {
                if (tokens.size() < 2 || tokens[1].find('=') != std::string::npos) {
                    return fail("a view needs its class");
                }
                element.className = tokens[1];
                first = 2;
            }
            for (std::size_t i = first; i < tokens.size(); ++i) {
                const auto equals = tokens[i].find('=');
                if (equals == std::string::npos) {
                    return fail("expected key=value, not \"" + tokens[i] + "\"");
                }
                const std::string key = tokens[i].substr(0, equals);
                const std::string value = tokens[i].substr(equals + 1);
                if (key == "frame") {
                    if (value != "fill") {
                        auto parts = numbers(value);
                        if (!parts || parts->size() != 4) {
                            return fail("a frame is fill or X,Y,W,H");
                        }
                        element.frame =
                            makeRect((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]);
                    }
                } else if (key == "outlet" && !element.isButton) {
                    element.outlet = value;
                } else if (key == "delegate" && !element.isButton && value == "owner") {
                    element.delegateOwner = true;
                } else if (key == "normal" && element.isButton) {
                    element.normalImage = value;
                } else if (key == "highlighted" && element.isButton) {
                    element.highlightedImage = value;
                } else if (key == "action" && element.isButton) {
                    element.action = value;
                } else {
                    return fail("unknown setting \"" + tokens[i] + "\"");
                }
            }
            scene->elements.push_back(std::move(element));
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            return fail("expected a statement, not \"" + line + "\"");
        }
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (scene && key == "class") {
            scene->className = value;
        } else if (scene && key == "background") {
            scene->background = colorNamed(value);
            if (!scene->background) {
                return fail("unknown colour \"" + value + "\"");
            }
        } else if (!scene && key == "root") {
            storyboard->m_root = value;
        } else if (!scene && key == "navigationBarHidden") {
            if (value != "yes" && value != "no") {
                return fail("navigationBarHidden is yes or no");
            }
            storyboard->m_barHidden = value == "yes";
        } else {
            return fail("unknown setting \"" + key + "\"");
        }
    }
    if (storyboard->m_root.empty() || !storyboard->m_scenes.contains(storyboard->m_root)) {
        error = "the root scene \"" + storyboard->m_root + "\" is not defined";
        return nullptr;
    }
    for (const auto& [name, each] : storyboard->m_scenes) {
        if (each.className.empty()) {
            error = "scene \"" + name + "\" has no class";
            return nullptr;
        }
        for (const auto& [identifier, target] : each.segues) {
            if (!storyboard->m_scenes.contains(target)) {
                error = "segue \"" + identifier + "\" leads to no scene \"" + target + "\"";
                return nullptr;
            }
        }
    }
    return storyboard;
}

std::shared_ptr<ViewController>
Storyboard::instantiateViewControllerWithIdentifier(const std::string& sceneName) {
    const auto scene = m_scenes.find(sceneName);
    if (scene == m_scenes.end()) {
        std::fprintf(stderr, "Storyboard has no scene \"%s\"\n", sceneName.c_str());
        return nullptr;
    }
    const auto& className = scene->second.className;
    const auto found = viewControllerClasses().find(className);
    if (found == viewControllerClasses().end() || !found->second.make) {
        std::fprintf(stderr, "Scene \"%s\": no view controller class \"%s\" is registered\n",
                     sceneName.c_str(), className.c_str());
        return nullptr;
    }
    auto viewController = found->second.make();
    if (viewController) {
        viewController->m_storyboard = shared_from_this();
        viewController->m_sceneName = sceneName;
        viewController->m_className = className;
    }
    return viewController;
}

std::shared_ptr<NavigationController> Storyboard::instantiateInitialViewController() {
    auto root = instantiateViewControllerWithIdentifier(m_root);
    if (!root) {
        root = ViewController::create();
    }
    auto navigation = NavigationController::create(std::move(root));
    navigation->setNavigationBarHidden(m_barHidden, false);
    return navigation;
}

void Storyboard::performSegue(ViewController& source, const std::string& identifier) {
    const auto scene = m_scenes.find(source.sceneName());
    const bool known = scene != m_scenes.end() && scene->second.segues.contains(identifier);
    if (!known) {
        std::fprintf(stderr, "Segue \"%s\" is not in scene \"%s\"\n", identifier.c_str(),
                     source.sceneName().c_str());
        return;
    }
    auto navigation = source.navigationController();
    if (!navigation) {
        std::fprintf(stderr, "Segue \"%s\": scene \"%s\" is on no navigation stack\n",
                     identifier.c_str(), source.sceneName().c_str());
        return;
    }
    const std::string& targetScene = scene->second.segues.at(identifier);
    const auto& target = m_scenes.at(targetScene);
    if (!viewControllerClasses().contains(target.className)) {
        std::fprintf(stderr, "Segue \"%s\": no view controller class \"%s\" is registered\n",
                     identifier.c_str(), target.className.c_str());
        return;
    }
    if (auto destination = instantiateViewControllerWithIdentifier(targetScene)) {
        navigation->pushViewController(std::move(destination), true);
    }
}

void Storyboard::buildScene(ViewController& viewController) {
    const auto scene = m_scenes.find(viewController.sceneName());
    if (scene == m_scenes.end()) {
        return;
    }
    const auto& root = viewController.view();
    if (scene->second.background) {
        root->setBackgroundColor(*scene->second.background);
    }
    const auto owner = viewControllerClasses().find(scene->second.className);
    for (const auto& element : scene->second.elements) {
        const Rect frame = element.frame.value_or(root->bounds());
        if (element.isButton) {
            auto button = Button::buttonWithType(ButtonType::custom);
            button->setFrame(frame);
            if (!element.normalImage.empty()) {
                button->setBackgroundImage(Image::imageNamed(element.normalImage),
                                           ControlState::normal);
            }
            if (!element.highlightedImage.empty()) {
                button->setBackgroundImage(Image::imageNamed(element.highlightedImage),
                                           ControlState::highlighted);
            }
            if (!element.action.empty()) {
                const std::function<void(ViewController&, View&)>* action = nullptr;
                if (owner != viewControllerClasses().end()) {
                    const auto found = owner->second.actions.find(element.action);
                    action = found == owner->second.actions.end() ? nullptr : &found->second;
                }
                if (!action) {
                    std::fprintf(stderr, "Scene \"%s\": class \"%s\" has no action \"%s\"\n",
                                 viewController.sceneName().c_str(),
                                 scene->second.className.c_str(), element.action.c_str());
                } else {
                    auto weak = viewController.weak_from_this();
                    button->addAction(
                        [weak, call = *action](View& sender) {
                            if (auto target = weak.lock()) {
                                call(*target, sender);
                            }
                        },
                        ControlEvent::touchUpInside);
                }
            }
            root->addSubview(std::move(button));
            continue;
        }
        const auto viewClass = viewClasses().find(element.className);
        if (viewClass == viewClasses().end() || !viewClass->second.make) {
            std::fprintf(stderr, "Scene \"%s\": no view class \"%s\" is registered\n",
                         viewController.sceneName().c_str(), element.className.c_str());
            continue;
        }
        auto view = viewClass->second.make(frame);
        if (!view) {
            continue;
        }
        if (element.delegateOwner && viewClass->second.setDelegate) {
            viewClass->second.setDelegate(*view, viewController.shared_from_this());
        }
        root->addSubview(view);
        if (!element.outlet.empty()) {
            const bool known = owner != viewControllerClasses().end() &&
                               owner->second.outlets.contains(element.outlet);
            if (known) {
                owner->second.outlets.at(element.outlet)(viewController, view);
            } else {
                std::fprintf(stderr, "Scene \"%s\": class \"%s\" has no outlet \"%s\"\n",
                             viewController.sceneName().c_str(), scene->second.className.c_str(),
                             element.outlet.c_str());
            }
        }
    }
}

} // namespace ui
