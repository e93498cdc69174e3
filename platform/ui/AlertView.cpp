#include "platform/ui/AlertView.h"

#include "platform/dispatch/Queue.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace ui {

namespace {

std::mutex g_mutex;
AlertPresenter g_presenter;
std::vector<std::shared_ptr<AlertView>> g_shown;

// One line, whatever breaks the message has: "Alert: TITLE: MESSAGE [BUTTON | BUTTON]".
void writeToConsole(const AlertView& alert) {
    std::string line = "Alert: " + alert.title() + ": " + alert.message() + " [";
    for (std::size_t i = 0; i < alert.buttonTitles().size(); ++i) {
        line += (i > 0 ? " | " : "") + alert.buttonTitles()[i];
    }
    line += "]";
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "%s\n", line.c_str());
}

void present(const std::shared_ptr<AlertView>& alert) {
    AlertPresenter presenter;
    {
        std::lock_guard lock{g_mutex};
        g_shown.push_back(alert);
        presenter = g_presenter;
    }
    // On the console too: a run with no one at the screen shows its alerts there.
    writeToConsole(*alert);
    if (presenter) {
        presenter(alert);
    }
}

} // namespace

std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::string cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    std::shared_ptr<AlertView> alert{new AlertView};
    alert->m_title = std::move(title);
    alert->m_message = std::move(message);
    alert->m_delegate = std::move(delegate);
    if (!cancelButtonTitle.empty()) {
        alert->m_buttons.push_back(std::move(cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles) {
        alert->m_buttons.push_back(std::move(other));
    }
    return alert;
}

void AlertView::show() {
    auto self = shared_from_this();
    auto showAlert = [self] {
        self->m_visible = true;
        present(self);
    };
    if (dispatch::isMainThread()) {
        showAlert();
    } else {
        dispatch::mainQueue().async(std::move(showAlert));
    }
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex) {
    auto self = shared_from_this();
    m_visible = false;
    if (auto delegate = m_delegate.lock()) {
        delegate->alertViewClickedButtonAtIndex(*this, buttonIndex);
        delegate->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
    }
}

void setAlertPresenter(AlertPresenter presenter) {
    std::lock_guard lock{g_mutex};
    g_presenter = std::move(presenter);
}

std::vector<std::shared_ptr<AlertView>> shownAlerts() {
    std::lock_guard lock{g_mutex};
    return g_shown;
}

void clearShownAlerts() {
    std::lock_guard lock{g_mutex};
    g_shown.clear();
}

} // namespace ui
