#include "platform/shell/NotificationRecorder.h"

#include "platform/foundation/NotificationCenter.h"

namespace shell {

NotificationRecorder::NotificationRecorder(const std::set<std::string>& names) {
    for (const auto& name : names) {
        m_counts.emplace(name, Count{});
    }
    for (auto& [name, count] : m_counts) {
        foundation::NotificationCenter::defaultCenter().addObserver(
            this, name, [posted = count.posted](const auto&) { ++*posted; });
    }
}

NotificationRecorder::~NotificationRecorder() {
    foundation::NotificationCenter::defaultCenter().removeObserver(this);
}

bool NotificationRecorder::take(const std::string& name) {
    const auto found = m_counts.find(name);
    if (found == m_counts.end() || found->second.posted->load() <= found->second.taken) {
        return false;
    }
    ++found->second.taken;
    return true;
}

} // namespace shell
