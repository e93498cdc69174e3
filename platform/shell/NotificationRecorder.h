#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace shell {

// Counts the posts of some notifications from the moment it is made, on any thread, so that a
// script can wait for a post that came before it began to wait. Each post is taken once.
class NotificationRecorder {
public:
    explicit NotificationRecorder(const std::set<std::string>& names);
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    // Takes one post of `name` not taken yet; false when there is none (or `name` is not
    // recorded).
    bool take(const std::string& name);

private:
    struct Count {
        // Shared with the observer, which a post on another thread may still be running
        // while the recorder goes.
        std::shared_ptr<std::atomic<int>> posted{std::make_shared<std::atomic<int>>(0)};
        int taken{0}; // by take(), on one thread
    };
    std::map<std::string, Count> m_counts;
};

} // namespace shell
