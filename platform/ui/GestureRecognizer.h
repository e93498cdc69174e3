#pragma once

#include <memory>

namespace ui {

class View;

// Watches the touches on its view and its view's subviews.
class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    std::shared_ptr<View> view() const { return m_view.lock(); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

protected:
    GestureRecognizer() = default;

private:
    friend class View;
    void setView(std::weak_ptr<View> view) { m_view = std::move(view); }

    std::weak_ptr<View> m_view;
    bool m_enabled{true};
};

} // namespace ui
