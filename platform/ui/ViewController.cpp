#include "platform/ui/ViewController.h"

#include "platform/dispatch/Queue.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

#include <cassert>
#include <cstdio>

namespace ui {

const std::shared_ptr<View>& ViewController::view() {
    if (!m_view) {
        assert(dispatch::isMainThread() && "screens live on the main thread");
        loadView();
        if (!m_view) {
            // An override that made nothing still leaves the screen a view.
            ViewController::loadView();
        }
        if (m_storyboard) {
            m_storyboard->buildScene(*this);
        }
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView() {
    m_view = View::create(Screen::mainScreen().bounds());
    m_view->setBackgroundColor(Color::white());
}

void ViewController::performSegueWithIdentifier(const std::string& identifier) {
    if (!m_storyboard) {
        std::fprintf(stderr, "Segue \"%s\": this screen comes from no storyboard\n",
                     identifier.c_str());
        return;
    }
    m_storyboard->performSegue(*this, identifier);
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (isOnScreen()) {
            return;
        }
        view();
        m_appearance = Appearance::appearing;
        viewWillAppear(animated);
    } else {
        if (!isOnScreen()) {
            return;
        }
        m_appearance = Appearance::disappearing;
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearanceTransition(bool animated) {
    if (m_appearance == Appearance::appearing) {
        m_appearance = Appearance::appeared;
        viewDidAppear(animated);
    } else if (m_appearance == Appearance::disappearing) {
        m_appearance = Appearance::disappeared;
        viewDidDisappear(animated);
    }
}

} // namespace ui
