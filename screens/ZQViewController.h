#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

// Which of the three screens a ZQViewController is. Any value other than the camera's and the
// help screen's counts as the map screen.
inline constexpr long ViewTypeCamera = 0;
inline constexpr long ViewTypeMap = 1;
inline constexpr long ViewTypeHelp = 2;

// The base of the camera, map and help screens: a bar of screen buttons along the right-hand
// edge, made anew at every appearance, and the switching between the three screens on the one
// navigation stack, which goes back to a screen of the wanted kind already on the stack before
// it pushes a new one. Landscape only. Subclasses that override viewDidAppear call this class's
// first; they set viewType no later than their first appearance. Main thread only.
class ZQViewController : public ui::ViewController {
public:
    long viewType() const { return m_viewType; }
    void setViewType(long viewType) { m_viewType = viewType; }

    // Puts a new bar of screen buttons on top of the screen's view.
    void viewDidAppear(bool animated) override;

    // The first screen on this screen's navigation stack, counted from the root, that is of the
    // class or of a class derived from it; null when there is none or no stack.
    std::shared_ptr<ui::ViewController> findPreviousViewOfClass(const std::string& className) const;

    // The kind-of test by class name: each screen class answers for its own name and hands
    // every other name on to its base class.
    virtual bool isKindOfClass(const std::string& className) const {
        return className == "ZQViewController";
    }

    // The bar's actions: back to the wanted screen on the stack, or its segue.
    void helpToAr(ui::View& sender);
    void helpToMap(ui::View& sender);
    void arToHelp(ui::View& sender);
    void arToMap(ui::View& sender);
    void mapToHelp(ui::View& sender);
    void mapToAr(ui::View& sender);

    bool shouldAutorotate() const override { return true; }
    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
        return ui::orientationMask::landscape;
    }

protected:
    ZQViewController() = default;

    // The bar of the latest appearance; null before the first.
    std::shared_ptr<ui::View> bar() const { return m_bar.lock(); }

private:
    void switchToScreen(const std::string& className, const std::string& segueIdentifier);

    long m_viewType{ViewTypeCamera};
    // The bar of the latest appearance, taken away when the next one is made.
    std::weak_ptr<ui::View> m_bar;
};
