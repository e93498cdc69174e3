#include "platform/ui/NavigationController.h"

#include "platform/dispatch/Queue.h"

#include <algorithm>
#include <cassert>

namespace ui {

std::shared_ptr<NavigationController>
NavigationController::create(std::shared_ptr<ViewController> root) {
    std::shared_ptr<NavigationController> navigation{new NavigationController};
    if (root) {
        root->m_navigationController = navigation;
        navigation->m_stack.push_back(std::move(root));
    }
    return navigation;
}

void NavigationController::loadView() {
    ViewController::loadView();
    view()->setBackgroundColor(Color::black());
}

void NavigationController::show(const std::shared_ptr<ViewController>& viewController) {
    if (!isViewLoaded() || !viewController) {
        return;
    }
    const auto& content = viewController->view();
    content->setFrame(view()->bounds());
    view()->addSubview(content);
}

void NavigationController::replaceTop(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated) {
    const bool visible = isOnScreen();
    if (visible) {
        to->view();
        from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    if (from->isViewLoaded()) {
        from->view()->removeFromSuperview();
    }
    show(to);
    if (visible) {
        from->endAppearanceTransition(animated);
        to->endAppearanceTransition(animated);
    }
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> viewController,
                                              bool animated) {
    assert(dispatch::isMainThread() && "the navigation stack lives on the main thread");
    if (!viewController || viewController->navigationController() ||
        std::find(m_stack.begin(), m_stack.end(), viewController) != m_stack.end()) {
        return;
    }
    auto previous = topViewController();
    viewController->m_navigationController =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    m_stack.push_back(viewController);
    if (previous) {
        replaceTop(previous, viewController, animated);
    } else {
        show(viewController);
        if (isOnScreen()) {
            viewController->beginAppearanceTransition(true, animated);
            viewController->endAppearanceTransition(animated);
        }
    }
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToViewController(const std::shared_ptr<ViewController>& viewController,
                                          bool animated) {
    assert(dispatch::isMainThread() && "the navigation stack lives on the main thread");
    const auto found = std::find(m_stack.begin(), m_stack.end(), viewController);
    if (found == m_stack.end() || found + 1 == m_stack.end()) {
        return {};
    }
    std::vector<std::shared_ptr<ViewController>> popped(found + 1, m_stack.end());
    m_stack.erase(found + 1, m_stack.end());
    replaceTop(popped.back(), viewController, animated);
    for (const auto& gone : popped) {
        gone->m_navigationController.reset();
    }
    return popped;
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (m_stack.empty()) {
        return {};
    }
    return popToViewController(m_stack.front(), animated);
}

bool NavigationController::shouldAutorotate() const {
    auto top = topViewController();
    return top ? top->shouldAutorotate() : ViewController::shouldAutorotate();
}

InterfaceOrientationMask NavigationController::supportedInterfaceOrientations() const {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations()
               : ViewController::supportedInterfaceOrientations();
}

void NavigationController::viewWillAppear(bool animated) {
    if (auto top = topViewController()) {
        show(top);
        top->beginAppearanceTransition(true, animated);
    }
}

void NavigationController::viewDidAppear(bool animated) {
    if (auto top = topViewController()) {
        top->endAppearanceTransition(animated);
    }
}

void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController()) {
        top->beginAppearanceTransition(false, animated);
    }
}

void NavigationController::viewDidDisappear(bool animated) {
    if (auto top = topViewController()) {
        top->endAppearanceTransition(animated);
    }
}

} // namespace ui
