#include "platform/dispatch/Queue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dispatch {

namespace {

// Which queues the current thread is running a block of, innermost last.
thread_local std::vector<const Queue*> t_running;

struct RunningScope {
    explicit RunningScope(const Queue* queue) { t_running.push_back(queue); }
    ~RunningScope() { t_running.pop_back(); }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

bool runningOn(const Queue* queue) {
    return std::find(t_running.begin(), t_running.end(), queue) != t_running.end();
}

// Blocks shared between the queue's owner and its worker threads; the workers keep it
// alive so that a queue released from inside one of its own blocks stays sound.
struct WorkState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Block> blocks;
    bool stopping{false};
};

// Lowers the calling thread a few nice steps below the thread that started it, so that the
// main thread wins a shared core while other programs of normal priority share the machine
// with this work instead of starving it (as the idle policy or the weakest nice value would).
// The nice value is the thread's own on Linux, named by its id. A refusal is reported once;
// the thread then runs at the priority it inherited.
void lowerToBackgroundPriority() {
    const auto thread = static_cast<id_t>(gettid());
    errno = 0;
    const int inherited = getpriority(PRIO_PROCESS, thread);
    int failure = errno;
    if (failure == 0) {
        // The system stops a value past the weakest end at that end.
        failure =
            setpriority(PRIO_PROCESS, thread, inherited + backgroundNiceSteps) == 0 ? 0 : errno;
    }
    if (failure == 0) {
        return;
    }
    static std::once_flag reported;
    std::call_once(reported, [&] {
        std::fprintf(stderr,
                     "background queue: its nice value cannot be raised (%s); runs at the "
                     "priority it started with\n",
                     std::strerror(failure));
    });
}

enum class Priority { normal, background };

void runSync(Queue& queue, Block block) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished{false};
    queue.async([&] {
        block();
        std::lock_guard lock{mutex};
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock{mutex};
    done.wait(lock, [&] { return finished; });
}

class ThreadedQueue final : public Queue {
public:
    ThreadedQueue(std::string label, unsigned threads, Priority priority = Priority::normal)
        : Queue{std::move(label)}, m_state{std::make_shared<WorkState>()} {
        for (unsigned i = 0; i < threads; ++i) {
            m_threads.emplace_back([state = m_state, self = this, priority] {
                if (priority == Priority::background) {
                    lowerToBackgroundPriority();
                }
                work(*state, self);
            });
        }
    }

    ~ThreadedQueue() override {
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

    void async(Block block) override {
        // The block may release this queue before the wake-up below: keep the state here.
        const auto state = m_state;
        {
            std::lock_guard lock{state->mutex};
            state->blocks.push_back(std::move(block));
        }
        state->wake.notify_one();
    }

    void sync(Block block) override {
        if (m_threads.size() == 1 && isCurrent()) {
            block();
            return;
        }
        runSync(*this, std::move(block));
    }

    bool isCurrent() const override { return runningOn(this); }

private:
    static void work(WorkState& state, const Queue* queue) {
        for (;;) {
            Block block;
            {
                std::unique_lock lock{state.mutex};
                state.wake.wait(lock, [&] { return state.stopping || !state.blocks.empty(); });
                if (state.blocks.empty()) {
                    return;
                }
                block = std::move(state.blocks.front());
                state.blocks.pop_front();
            }
            RunningScope scope{queue};
            block();
        }
    }

    std::shared_ptr<WorkState> m_state;
    std::vector<std::thread> m_threads;
};

std::atomic<std::thread::id> g_mainThread{};

} // namespace

std::shared_ptr<Queue> createSerialQueue(std::string label) {
    return std::make_shared<ThreadedQueue>(std::move(label), 1);
}

std::shared_ptr<Queue> backgroundQueue() {
    static const auto queue = std::make_shared<ThreadedQueue>(
        "background", std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u),
        Priority::background);
    return queue;
}

struct MainQueue::State {
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<Block> blocks;
    std::function<void()> wake;
};

MainQueue::MainQueue() : Queue{"main"}, m_state{std::make_shared<State>()} {}

void MainQueue::async(Block block) {
    std::function<void()> wake;
    {
        std::lock_guard lock{m_state->mutex};
        m_state->blocks.push_back(std::move(block));
        wake = m_state->wake;
    }
    m_state->queued.notify_all();
    if (wake) {
        wake();
    }
}

void MainQueue::sync(Block block) {
    if (isMainThread()) {
        block();
        return;
    }
    runSync(*this, std::move(block));
}

bool MainQueue::isCurrent() const {
    return isMainThread();
}

std::size_t MainQueue::drain() {
    std::size_t ran = 0;
    for (;;) {
        Block block;
        {
            std::lock_guard lock{m_state->mutex};
            if (m_state->blocks.empty()) {
                return ran;
            }
            block = std::move(m_state->blocks.front());
            m_state->blocks.pop_front();
        }
        RunningScope scope{this};
        block();
        ++ran;
    }
}

bool MainQueue::waitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock{m_state->mutex};
    return m_state->queued.wait_for(lock, timeout, [&] { return !m_state->blocks.empty(); });
}

bool MainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        waitForWork(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                             std::chrono::milliseconds{10}));
    }
}

void MainQueue::setWakeHandler(std::function<void()> wake) {
    std::lock_guard lock{m_state->mutex};
    m_state->wake = std::move(wake);
}

MainQueue& mainQueue() {
    static const auto queue = std::make_shared<MainQueue>();
    return *queue;
}

std::shared_ptr<Queue> mainQueuePtr() {
    static const std::shared_ptr<Queue> queue{std::shared_ptr<Queue>{}, &mainQueue()};
    return queue;
}

bool isMainThread() {
    std::thread::id expected{};
    g_mainThread.compare_exchange_strong(expected, std::this_thread::get_id());
    return g_mainThread.load() == std::this_thread::get_id();
}

void claimMainThread() {
    g_mainThread.store(std::this_thread::get_id());
}

} // namespace dispatch
