#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace dispatch {

using Block = std::function<void()>;

// A queue of blocks. Serial queues run one block at a time in the order sent; the
// background queue runs blocks concurrently on a small pool.
class Queue {
public:
    virtual ~Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    const std::string& label() const { return m_label; }

    // Runs the block later; returns at once.
    virtual void async(Block block) = 0;
    // Runs the block and waits for it. Called from a block already running on this
    // (serial) queue, the block runs in place instead of deadlocking.
    virtual void sync(Block block) = 0;
    // True on a thread that is running one of this queue's blocks.
    virtual bool isCurrent() const = 0;

protected:
    explicit Queue(std::string label) : m_label{std::move(label)} {}

private:
    std::string m_label;
};

// A serial queue with a thread of its own. Blocks still queued when the last reference
// goes are run before the thread ends.
std::shared_ptr<Queue> createSerialQueue(std::string label);

// How many nice steps the background queue's threads stand below the thread that first asks
// for the queue (never beyond the weakest nice value, 19).
inline constexpr int backgroundNiceSteps = 5;

// The process-wide pool for background work. Its threads run at the normal scheduling policy
// but a few nice steps down: they give way to the main thread on a shared core, yet still get
// their share of a machine that other programs keep busy.
std::shared_ptr<Queue> backgroundQueue();

// The main queue: its blocks run on the main thread, when the application loop (or a
// test) drains it.
class MainQueue final : public Queue {
public:
    void async(Block block) override;
    void sync(Block block) override;
    bool isCurrent() const override;

    // Runs the blocks queued so far, and those they queue, until none is left.
    // Returns how many ran. Must be called on the main thread.
    std::size_t drain();
    // Waits until a block is queued or the time is up; returns whether one is queued.
    bool waitForWork(std::chrono::milliseconds timeout);
    // Drains repeatedly until the predicate holds or the time is up; for tests.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Called (from any thread) whenever a block is queued, so an event loop can wake.
    void setWakeHandler(std::function<void()> wake);

    MainQueue();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

MainQueue& mainQueue();
std::shared_ptr<Queue> mainQueuePtr();

// The thread that owns the main queue: the first one to ask, unless claimed earlier.
bool isMainThread();
// Makes the calling thread the main thread; the application loop and test mains call it first.
void claimMainThread();

// Runs its block once per process, however many threads call at once.
class Once {
public:
    void operator()(const Block& block) { std::call_once(m_flag, block); }

private:
    std::once_flag m_flag;
};

} // namespace dispatch
