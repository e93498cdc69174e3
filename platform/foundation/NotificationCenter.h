#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

struct Notification {
    std::string name;
    const void* object{nullptr};
};

// Named application-wide events. Observers are called synchronously on the posting
// thread; every call is safe from any thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // The observer is an identity used for removal; it is never dereferenced.
    void addObserver(const void* observer, std::string name, Handler handler);
    // After these return, the removed handlers are not called again, and calls in flight
    // on other threads have finished. A handler may remove itself while it runs.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);

    void post(const std::string& name, const void* object = nullptr);

private:
    struct Entry;
    void retire(const std::vector<std::shared_ptr<Entry>>& removed);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace foundation
