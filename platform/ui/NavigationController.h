#pragma once

#include "platform/ui/ViewController.h"

#include <vector>

namespace ui {

// A stack of screens, the root first; the top one fills the navigation controller's view. The
// stack owns its screens: a screen taken off it is released unless someone else holds it.
// The bar along the top, when shown, lies over the top screen's view.
class NavigationController final : public ViewController {
public:
    static constexpr double navigationBarHeight = 44.0;

    static std::shared_ptr<NavigationController> create(std::shared_ptr<ViewController> root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<ViewController> topViewController() const {
        return m_stack.empty() ? nullptr : m_stack.back();
    }

    // The new screen loads its view, the top one will disappear, the new one will appear, the
    // old one did disappear, the new one did appear. A screen already on a stack is not pushed.
    void pushViewController(std::shared_ptr<ViewController> viewController, bool animated);
    // Takes every screen above the given one off the stack, with the same steps for the top
    // screen and the one that comes back; returns what was taken off. Nothing happens when
    // the screen is not on the stack or already on top.
    std::vector<std::shared_ptr<ViewController>>
    popToViewController(const std::shared_ptr<ViewController>& viewController, bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool /*animated*/) { m_barHidden = hidden; }

    // The top screen decides.
    bool shouldAutorotate() const override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    NavigationController() = default;

    void show(const std::shared_ptr<ViewController>& viewController);
    void replaceTop(const std::shared_ptr<ViewController>& from,
                    const std::shared_ptr<ViewController>& to, bool animated);

    std::vector<std::shared_ptr<ViewController>> m_stack;
    bool m_barHidden{false};
};

} // namespace ui
