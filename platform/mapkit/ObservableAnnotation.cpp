#include "platform/mapkit/ObservableAnnotation.h"

#include <algorithm>

namespace mapkit {

void ObservableAnnotation::note(const std::string& key) {
    if (std::find(m_changedKeys.begin(), m_changedKeys.end(), key) == m_changedKeys.end()) {
        m_changedKeys.push_back(key);
    }
}

void ObservableAnnotation::willChangeValueForKey(const std::string& key) {
    ++m_depth;
    note(key);
}

void ObservableAnnotation::didChangeValueForKey(const std::string& key) {
    note(key);
    if (m_depth > 0 && --m_depth > 0) {
        return;
    }
    const auto keys = std::move(m_changedKeys);
    m_changedKeys.clear();
    // An observer may remove itself, or another one, while it hears of the change.
    const auto observers = m_observers;
    for (auto* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end()) {
            observer->annotationDidChangeValuesForKeys(*this, keys);
        }
    }
}

void ObservableAnnotation::addObserver(AnnotationObserver* observer) {
    if (observer &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end()) {
        m_observers.push_back(observer);
    }
}

void ObservableAnnotation::removeObserver(AnnotationObserver* observer) {
    std::erase(m_observers, observer);
}

} // namespace mapkit
