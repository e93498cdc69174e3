#include "platform/ui/WebView.h"

#include <algorithm>

namespace ui {

void ScrollView::scrollVerticallyTo(double y) {
    const double most = std::max(0.0, m_contentSize.height - bounds().height());
    m_contentOffset = {m_contentOffset.x, std::clamp(y, 0.0, most)};
}

std::shared_ptr<WebView> WebView::create(const Rect& frame) {
    std::shared_ptr<WebView> view{new WebView{frame}};
    view->m_scrollView = ScrollView::create(view->bounds());
    view->addSubview(view->m_scrollView);
    return view;
}

void WebView::loadHTMLString(std::string html, std::filesystem::path baseURL) {
    m_html = std::move(html);
    m_baseURL = std::move(baseURL);
    ++m_loads;
    m_scrollView->setContentOffset({});
    m_scrollView->setContentSize({});
}

} // namespace ui
