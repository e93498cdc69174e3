#include "platform/dispatch/Queue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST(SerialQueue, RunsBlocksOneAtATimeInTheOrderSent) {
    auto queue = dispatch::createSerialQueue("myQ");
    EXPECT_EQ(queue->label(), "myQ");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            if (running.fetch_add(1) != 0) {
                overlapped = true;
            }
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

TEST(SerialQueue, SyncFromItsOwnBlockRunsInPlace) {
    auto queue = dispatch::createSerialQueue("myQ");
    bool inner = false;
    queue->sync([&] {
        EXPECT_TRUE(queue->isCurrent());
        queue->sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, RunsQueuedBlocksBeforeItGoes) {
    std::atomic<int> ran{0};
    {
        auto queue = dispatch::createSerialQueue("short-lived");
        for (int i = 0; i < 50; ++i) {
            queue->async([&] {
                std::this_thread::sleep_for(100us);
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran, 50);
}

TEST(SerialQueue, CanBeReleasedByItsOwnLastBlock) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> done{false};
        auto queue = dispatch::createSerialQueue("self-releasing");
        auto* raw = queue.get();
        // The block may run, and release the queue, while async() is still returning.
        raw->async([held = std::move(queue), &done]() mutable {
            held.reset();
            done = true;
        });
        for (int i = 0; i < 1000 && !done; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(done) << "round " << round;
    }
}

TEST(BackgroundQueue, RunsBlocksConcurrently) {
    auto queue = dispatch::backgroundQueue();
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 8; ++i) {
        queue->async([&] {
            const int now = ++inside;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(20ms);
            --inside;
            ++finished;
        });
    }
    while (finished < 8) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GE(most, 2);
}

// The scheduling policy and nice value of the thread that runs a block on the queue.
struct Priority {
    int policy;
    int nice;
};
Priority priorityOfABlockOn(dispatch::Queue& queue) {
    Priority priority{};
    queue.sync([&] {
        priority.policy = sched_getscheduler(0);
        errno = 0;
        priority.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    });
    return priority;
}

// The pool's threads take their nice value from the thread that first asks for the queue. Each
// case asks first in a process of its own (a fresh run of this program), from a main thread
// set to the case's nice value; the steps down stop at the weakest value, 19. The policy stays
// the process's: under the idle policy any busy program on the machine would starve the queue.
int backgroundPriorityMismatches(int starterNice, int expectedNice) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), starterNice) != 0) {
        std::fprintf(stderr, "cannot set nice %d: %s\n", starterNice, std::strerror(errno));
        return 100;
    }
    const int policy = sched_getscheduler(0);
    int mismatches = 0;
    for (int i = 0; i < 8; ++i) {
        const Priority background = priorityOfABlockOn(*dispatch::backgroundQueue());
        if (background.policy != policy || background.nice != expectedNice) {
            std::fprintf(stderr, "block %d: policy %d, nice %d; expected policy %d, nice %d\n", i,
                         background.policy, background.nice, policy, expectedNice);
            ++mismatches;
        }
    }
    return mismatches;
}

TEST(BackgroundQueue, RunsItsBlocksAFewNiceStepsBelowTheThreadThatStartedIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0) << std::strerror(errno);
    ASSERT_LE(own, 17) << "the cases below raise the nice value from this one";
    struct Case {
        int starter;
        int expected;
    };
    const Case cases[] = {{own, std::min(own + dispatch::backgroundNiceSteps, 19)}, {17, 19}};
    for (const Case& c : cases) {
        EXPECT_EXIT(std::exit(backgroundPriorityMismatches(c.starter, c.expected)),
                    testing::ExitedWithCode(0), "")
            << "started at nice " << c.starter;
    }
}

TEST(SerialQueue, KeepsThePriorityOfTheProcess) {
    const Priority serial = priorityOfABlockOn(*dispatch::createSerialQueue("myQ"));
    EXPECT_EQ(serial.policy, sched_getscheduler(0));
    EXPECT_EQ(serial.nice, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
}

TEST(MainQueue, RunsBlocksOnlyWhenDrainedOnTheMainThread) {
    dispatch::claimMainThread();
    auto& main = dispatch::mainQueue();
    main.drain();
    std::atomic<bool> ran{false};
    std::thread poster{[&] { main.async([&] { ran = dispatch::isMainThread(); }); }};
    poster.join();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(main.waitForWork(1s));
    EXPECT_EQ(main.drain(), 1u);
    EXPECT_TRUE(ran);
}

TEST(MainQueue, SyncFromAnotherThreadWaitsForTheDrain) {
    dispatch::claimMainThread();
    auto& main = dispatch::mainQueue();
    std::atomic<bool> returned{false};
    std::thread caller{[&] {
        main.sync([] {});
        returned = true;
    }};
    EXPECT_TRUE(main.runUntil([&] { return returned.load(); }, 5s));
    caller.join();
}

TEST(MainQueue, WakeHandlerHearsOfEveryBlock) {
    auto& main = dispatch::mainQueue();
    std::atomic<int> wakes{0};
    main.setWakeHandler([&] { ++wakes; });
    main.async([] {});
    main.async([] {});
    main.setWakeHandler(nullptr);
    main.drain();
    EXPECT_EQ(wakes, 2);
}

TEST(Once, RunsItsBlockOnceAcrossThreads) {
    dispatch::Once once;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { once([&] { ++calls; }); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(calls, 1);
}

} // namespace
