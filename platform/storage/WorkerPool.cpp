#include "platform/storage/WorkerPool.h"

#include "platform/storage/Console.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>

namespace storage {

struct WorkerPool::State {
    std::mutex mutex{};
    std::condition_variable wake{};
    std::deque<Job> jobs{};
    std::atomic<bool> stopping{false};
};

WorkerPool::WorkerPool(std::size_t threadCount) : m_state{std::make_shared<State>()} {
    m_threads.reserve(threadCount);
    for (std::size_t i = 0; i < threadCount; ++i) {
        // Each thread holds the state, so a thread left to finish on its own still has it.
        m_threads.emplace_back([state = m_state] { work(state); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock{m_state->mutex};
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    for (auto& thread : m_threads) {
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
        }
    }
}

void WorkerPool::post(Job job) {
    // The job may destroy this pool before the wake-up below: keep the state here.
    const auto state = m_state;
    {
        std::lock_guard lock{state->mutex};
        state->jobs.push_back(std::move(job));
    }
    state->wake.notify_one();
}

void WorkerPool::work(const std::shared_ptr<State>& state) {
    std::unique_lock lock{state->mutex};
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        if (state->jobs.empty()) {
            return;
        }
        {
            Job job = std::move(state->jobs.front());
            state->jobs.pop_front();
            lock.unlock();
            // An exception must not end the thread, nor the process: say so and go on.
            try {
                job(state->stopping);
            } catch (const std::exception& exception) {
                consoleLine(std::string{"a storage continuation threw: "} + exception.what());
            } catch (...) {
                consoleLine("a storage continuation threw");
            }
        } // the job, and what it holds, is released before the lock is taken again
        lock.lock();
    }
}

} // namespace storage
