#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
};

// A modal alert: a title, a message and its buttons (the cancel button first, at index 0).
// show() hands it to the main thread, where the current presenter puts it on screen.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::string cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    const std::vector<std::string>& buttonTitles() const { return m_buttons; }
    int cancelButtonIndex() const { return m_buttons.empty() ? -1 : 0; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    bool isVisible() const { return m_visible; }

    void show();
    // What a click on a button does: the delegate hears of the click, then of the dismissal.
    // Main thread only.
    void dismissWithClickedButtonIndex(int buttonIndex);

private:
    AlertView() = default;

    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttons;
    int m_tag{0};
    bool m_visible{false};
};

// Puts alerts on screen; called on the main thread. The window installs its own. Whichever
// presents it, every alert shown is kept in a list (see shownAlerts) and written to the
// console as one line: its title, message and button titles.
using AlertPresenter = std::function<void(const std::shared_ptr<AlertView>&)>;
void setAlertPresenter(AlertPresenter presenter);

// Every alert shown since the last clear, oldest first; for headless runs and tests.
std::vector<std::shared_ptr<AlertView>> shownAlerts();
void clearShownAlerts();

} // namespace ui
