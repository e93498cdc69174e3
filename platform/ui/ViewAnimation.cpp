#include "platform/ui/ViewAnimation.h"

#include "platform/dispatch/Queue.h"
#include "platform/ui/Clock.h"
#include "platform/ui/TimingFunction.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace ui {

namespace detail {

struct AnimationGroup {
    std::string identifier;
    void* context{nullptr};
    std::weak_ptr<AnimationDelegate> delegate;
    double duration{ViewAnimation::defaultDuration};
    bool fromCurrentState{false};
    double start{0.0};
    bool committed{false};
    bool ended{false};
    bool cut{false};
    int members{0};
};

namespace {

struct Animator {
    std::vector<std::shared_ptr<AnimationGroup>> open;
    std::vector<std::shared_ptr<AnimationGroup>> running;
    bool observing{false};

    void tick() {
        const double now = Clock::shared().now();
        std::vector<std::shared_ptr<AnimationGroup>> ended;
        std::erase_if(running, [&](const std::shared_ptr<AnimationGroup>& group) {
            if (group->members > 0 && now < group->start + group->duration) {
                return false;
            }
            group->ended = true;
            ended.push_back(group);
            return true;
        });
        // Delegates may start new animations: they join the next tick.
        for (const auto& group : ended) {
            if (auto delegate = group->delegate.lock()) {
                delegate->animationDidStopFinishedContext(group->identifier, !group->cut,
                                                          group->context);
            }
        }
    }
};

Animator& animator() {
    static Animator instance;
    return instance;
}

AnimationGroup* innermost() {
    auto& open = animator().open;
    return open.empty() ? nullptr : open.back().get();
}

} // namespace

std::shared_ptr<AnimationGroup> openAnimationGroup() {
    auto& open = animator().open;
    return open.empty() ? nullptr : open.back();
}

bool beginsFromCurrentState(const AnimationGroup& group) {
    return group.fromCurrentState;
}

void addAnimationMember(AnimationGroup& group) {
    ++group.members;
}

void cutAnimationMember(AnimationGroup& group) {
    --group.members;
    group.cut = true;
}

std::optional<double> animationProgress(const AnimationGroup& group) {
    if (group.ended) {
        return std::nullopt;
    }
    if (!group.committed) {
        return 0.0;
    }
    if (group.duration <= 0) {
        return 1.0;
    }
    const double linear = (Clock::shared().now() - group.start) / group.duration;
    return TimingFunction::easeInEaseOut().valueAt(linear);
}

} // namespace detail

void ViewAnimation::beginAnimations(const std::string& animationID, void* context) {
    assert(dispatch::isMainThread() && "view animations run on the main thread");
    auto group = std::make_shared<detail::AnimationGroup>();
    group->identifier = animationID;
    group->context = context;
    detail::animator().open.push_back(std::move(group));
}

void ViewAnimation::setAnimationDuration(double seconds) {
    if (auto* group = detail::innermost()) {
        group->duration = seconds;
    }
}

void ViewAnimation::setAnimationDelegate(std::weak_ptr<AnimationDelegate> delegate) {
    if (auto* group = detail::innermost()) {
        group->delegate = std::move(delegate);
    }
}

void ViewAnimation::setAnimationBeginsFromCurrentState(bool fromCurrentState) {
    if (auto* group = detail::innermost()) {
        group->fromCurrentState = fromCurrentState;
    }
}

void ViewAnimation::commitAnimations() {
    auto& animator = detail::animator();
    if (animator.open.empty()) {
        return;
    }
    auto group = std::move(animator.open.back());
    animator.open.pop_back();
    group->committed = true;
    group->start = Clock::shared().now();
    animator.running.push_back(std::move(group));
    if (!animator.observing) {
        animator.observing = true;
        Clock::shared().addTickObserver([] { detail::animator().tick(); });
    }
}

} // namespace ui
