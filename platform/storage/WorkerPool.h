#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace storage {

// The client's own threads. Every job runs on one of them, so a request's continuation never
// runs on the thread that sent the request. On destruction the pool raises its stop flag, lets
// its threads run every queued job (each sees the flag and ends quickly) and joins them; a pool
// destroyed from one of its own jobs leaves that thread to finish on its own.
class WorkerPool {
public:
    using Job = std::function<void(const std::atomic<bool>& stopping)>;

    explicit WorkerPool(std::size_t threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(Job job);

private:
    struct State;
    static void work(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads{};
};

} // namespace storage
