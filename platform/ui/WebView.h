#pragma once

#include "platform/ui/View.h"

#include <filesystem>
#include <string>

namespace ui {

// The scrolling part of a page view: how far the page is scrolled, and how big it is once laid
// out.
class ScrollView : public View {
public:
    static std::shared_ptr<ScrollView> create(const Rect& frame = {}) {
        return std::shared_ptr<ScrollView>{new ScrollView{frame}};
    }

    const Point& contentOffset() const { return m_contentOffset; }
    void setContentOffset(Point offset) { m_contentOffset = offset; }
    // Set by whoever lays the page out; empty until then.
    const Size& contentSize() const { return m_contentSize; }
    void setContentSize(Size size) { m_contentSize = size; }

    // Scrolls the user's way: the offset goes to y, held between the content's top and where
    // its end meets the view's bottom (the top, for content no taller than the view).
    void scrollVerticallyTo(double y);

protected:
    using View::View;

private:
    Point m_contentOffset{};
    Size m_contentSize{};
};

// Shows an HTML page: the shell lays it out and draws it, with relative references resolved
// against the base folder. The page scrolls in the web view's scroll view.
class WebView : public View {
public:
    static std::shared_ptr<WebView> create(const Rect& frame = {});

    // Shows the page from its top; its size is unknown until it has been laid out again.
    void loadHTMLString(std::string html, std::filesystem::path baseURL);
    const std::string& html() const { return m_html; }
    const std::filesystem::path& baseURL() const { return m_baseURL; }
    // Grows with each load, so a painter can tell a new page from the one it laid out.
    unsigned loadCount() const { return m_loads; }

    // Made with the page view's frame; the page is drawn over the page view's bounds, scrolled
    // by this view's offset.
    const std::shared_ptr<ScrollView>& scrollView() const { return m_scrollView; }

protected:
    explicit WebView(const Rect& frame) : View{frame} {}

private:
    std::shared_ptr<ScrollView> m_scrollView;
    std::string m_html;
    std::filesystem::path m_baseURL;
    unsigned m_loads{0};
};

} // namespace ui
