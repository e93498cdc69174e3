#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <vector>

namespace ui {

enum class ButtonType { custom = 0 };
enum class ControlState { normal = 0, highlighted = 1 };
enum class ControlEvent { touchUpInside = 64 };

// A button that draws its background picture for its state: highlighted while a touch is
// down on it, normal otherwise.
class Button : public View {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type);

    ButtonType buttonType() const { return m_type; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    void setBackgroundImage(std::shared_ptr<Image> image, ControlState state);
    // The state's picture, or the normal one when the state has none.
    std::shared_ptr<Image> backgroundImageForState(ControlState state) const;
    std::shared_ptr<Image> currentBackgroundImage() const {
        return backgroundImageForState(m_highlighted ? ControlState::highlighted
                                                     : ControlState::normal);
    }

    // The target is held weakly: a target that has gone gets nothing.
    template <class Target, class Owner>
    void addTarget(const std::shared_ptr<Target>& target, void (Owner::*action)(View& sender),
                   ControlEvent event) {
        std::weak_ptr<Target> weak = target;
        addAction(
            [weak, action](View& sender) {
                if (auto strong = weak.lock()) {
                    if (auto* owner = dynamic_cast<Owner*>(strong.get())) {
                        (owner->*action)(sender);
                    }
                }
            },
            event);
    }
    void addAction(std::function<void(View& sender)> action, ControlEvent event);

    // Sends the actions bound to the event, in the order they were added.
    void sendActionsForControlEvent(ControlEvent event);

protected:
    explicit Button(ButtonType type) : View{Rect{}}, m_type{type} {}

private:
    ButtonType m_type;
    bool m_highlighted{false};
    std::map<ControlState, std::shared_ptr<Image>> m_backgrounds;
    std::vector<std::pair<ControlEvent, std::function<void(View&)>>> m_actions;
};

} // namespace ui
