#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace foundation {

struct NotificationCenter::Entry {
    const void* observer;
    std::string name;
    Handler handler;
    // Held while the handler runs; recursive so that the handler can remove itself.
    std::recursive_mutex calling;
    bool active{true}; // guarded by calling
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, std::string name, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = std::move(name);
    entry->handler = std::move(handler);
    std::lock_guard lock{m_mutex};
    m_entries.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock{m_mutex};
        auto keep = std::stable_partition(m_entries.begin(), m_entries.end(),
                                          [&](const auto& e) { return e->observer != observer; });
        removed.assign(keep, m_entries.end());
        m_entries.erase(keep, m_entries.end());
    }
    retire(removed);
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock{m_mutex};
        auto keep = std::stable_partition(m_entries.begin(), m_entries.end(), [&](const auto& e) {
            return e->observer != observer || e->name != name;
        });
        removed.assign(keep, m_entries.end());
        m_entries.erase(keep, m_entries.end());
    }
    retire(removed);
}

void NotificationCenter::retire(const std::vector<std::shared_ptr<Entry>>& removed) {
    for (const auto& entry : removed) {
        std::lock_guard calling{entry->calling};
        entry->active = false;
    }
}

void NotificationCenter::post(const std::string& name, const void* object) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock{m_mutex};
        for (const auto& entry : m_entries) {
            if (entry->name == name) {
                matching.push_back(entry);
            }
        }
    }
    const Notification notification{name, object};
    for (const auto& entry : matching) {
        std::lock_guard calling{entry->calling};
        if (entry->active) {
            entry->handler(notification);
        }
    }
}

} // namespace foundation
