#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class NavigationController;
class Storyboard;

// Which way the interface is turned; the numbers are the device orientations that show it
// upright (landscape left of the interface is the device's landscape right).
enum class InterfaceOrientation {
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3,
    landscapeLeft = 4,
};

// A set of interface orientations: bit (1 << orientation) for each.
using InterfaceOrientationMask = unsigned;
namespace orientationMask {
inline constexpr InterfaceOrientationMask portrait = 1u << 1;
inline constexpr InterfaceOrientationMask portraitUpsideDown = 1u << 2;
inline constexpr InterfaceOrientationMask landscapeRight = 1u << 3;
inline constexpr InterfaceOrientationMask landscapeLeft = 1u << 4;
inline constexpr InterfaceOrientationMask landscape = landscapeLeft | landscapeRight;
inline constexpr InterfaceOrientationMask allButUpsideDown = portrait | landscape;
inline constexpr InterfaceOrientationMask all = allButUpsideDown | portraitUpsideDown;
} // namespace orientationMask

// Owns one screen's view and hears of its life: the view loads once, on first use; each time
// the screen comes on it will appear and then did appear; each time it goes it will disappear
// and then did disappear. Subclasses override the steps and call the base's. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    static std::shared_ptr<ViewController> create() {
        return std::shared_ptr<ViewController>{new ViewController};
    }
    virtual ~ViewController() = default;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Loads the view on first use: loadView, the storyboard scene's elements, viewDidLoad.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // True from will appear until will disappear.
    bool isOnScreen() const {
        return m_appearance == Appearance::appearing || m_appearance == Appearance::appeared;
    }

    // The navigation stack that holds this screen, if any.
    std::shared_ptr<NavigationController> navigationController() const {
        return m_navigationController.lock();
    }
    // The storyboard that made this screen, and its scene and class there; null and empty for
    // a screen made in code.
    std::shared_ptr<Storyboard> storyboard() const { return m_storyboard; }
    const std::string& sceneName() const { return m_sceneName; }
    const std::string& className() const { return m_className; }

    // Makes the segue's target screen from the storyboard and pushes it onto this screen's
    // navigation stack. An unknown segue, a target class that is not registered, or a screen
    // on no stack writes one console line and does nothing else.
    void performSegueWithIdentifier(const std::string& identifier);

    // The view that loadView makes by default: the main screen's bounds, white.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}

    // Asked when the device turns: whether the interface may turn, and to which orientations.
    virtual bool shouldAutorotate() const { return true; }
    virtual InterfaceOrientationMask supportedInterfaceOrientations() const {
        return orientationMask::allButUpsideDown;
    }

    // The steps as containers and the window drive them: each runs its override once per
    // change of appearance and ignores a repeat.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition(bool animated);

protected:
    ViewController() = default;

    void setView(std::shared_ptr<View> view) { m_view = std::move(view); }

private:
    friend class NavigationController;
    friend class Storyboard;

    enum class Appearance { disappeared, appearing, appeared, disappearing };

    std::shared_ptr<View> m_view;
    std::weak_ptr<NavigationController> m_navigationController;
    std::shared_ptr<Storyboard> m_storyboard;
    std::string m_sceneName;
    std::string m_className;
    Appearance m_appearance{Appearance::disappeared};
};

} // namespace ui
