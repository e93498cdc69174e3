#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {

// Told once when each view animation has ended: after its duration, or at the next clock tick
// when it moved nothing, or once every value it moved has been taken over by a later animation
// or set outside one. It has finished unless one of its values was taken over that way.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStopFinishedContext(const std::string& animationID, bool finished,
                                                 void* context) = 0;
};

// View animations opened and committed as a whole. Between beginAnimations and
// commitAnimations, changes of a view's frame (also through its center and bounds) and alpha
// take effect in the model at once, while what is shown moves from the old value to the new one
// over the duration, eased in and out, on the platform's clock (see Clock). Blocks may nest.
// Main thread only.
class ViewAnimation {
public:
    static constexpr double defaultDuration = 0.2;

    static void beginAnimations(const std::string& animationID, void* context = nullptr);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelegate(std::weak_ptr<AnimationDelegate> delegate);
    // Yes: a value that is already moving starts from where it is shown. No (the default): it
    // starts from the model value that the earlier animation was heading for.
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    static void commitAnimations();
};

namespace detail {

struct AnimationGroup;

// One animated value on its way from `from` to the model's value.
template <class T>
struct Transition {
    std::shared_ptr<AnimationGroup> group;
    T from;
};

std::shared_ptr<AnimationGroup> openAnimationGroup();
bool beginsFromCurrentState(const AnimationGroup& group);
void addAnimationMember(AnimationGroup& group);
void cutAnimationMember(AnimationGroup& group);
// The eased progress of a group's values, or nothing once it has ended.
std::optional<double> animationProgress(const AnimationGroup& group);

// Called before a value changes from `model` (shown as `presented`): inside an animation block,
// the value moves from there; outside one, a running move is cut short.
template <class T>
void retarget(std::optional<Transition<T>>& running, const T& presented, const T& model) {
    auto group = openAnimationGroup();
    if (running && running->group == group) {
        return; // changed twice in one block: it still moves from where it started
    }
    if (running && animationProgress(*running->group)) {
        cutAnimationMember(*running->group);
    }
    running.reset();
    if (group) {
        running = Transition<T>{group, beginsFromCurrentState(*group) ? presented : model};
        addAnimationMember(*group);
    }
}

// The shown value: the model's, or on its way there.
template <class T, class Lerp>
T presented(const std::optional<Transition<T>>& running, const T& model, Lerp lerp) {
    if (!running) {
        return model;
    }
    const auto progress = animationProgress(*running->group);
    return progress ? lerp(running->from, model, *progress) : model;
}

} // namespace detail

} // namespace ui
