#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using foundation::Notification;
using foundation::NotificationCenter;

TEST(NotificationCenter, CallsObserversOfTheNameOnThePostingThread) {
    NotificationCenter center;
    int a = 0, b = 0;
    std::thread::id seenOn;
    center.addObserver(&a, "loadingDataFinished", [&](const Notification& n) {
        ++a;
        seenOn = std::this_thread::get_id();
        EXPECT_EQ(n.name, "loadingDataFinished");
        EXPECT_EQ(n.object, nullptr);
    });
    center.addObserver(&b, "ApplicationResumed", [&](const Notification&) { ++b; });

    std::thread poster{[&] { center.post("loadingDataFinished"); }};
    const auto posterId = poster.get_id();
    poster.join();

    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(seenOn, posterId);
}

TEST(NotificationCenter, RemovesByObserverOrByObserverAndName) {
    NotificationCenter center;
    int x = 0, y = 0;
    center.addObserver(&x, "one", [&](const Notification&) { ++x; });
    center.addObserver(&x, "two", [&](const Notification&) { ++x; });
    center.addObserver(&y, "one", [&](const Notification&) { ++y; });

    center.removeObserver(&x, "one");
    center.post("one");
    center.post("two");
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);

    center.removeObserver(&x);
    center.post("two");
    EXPECT_EQ(x, 1);
}

TEST(NotificationCenter, ObserverMayRemoveItselfWhileCalled) {
    NotificationCenter center;
    int calls = 0;
    center.addObserver(&calls, "once", [&](const Notification&) {
        ++calls;
        center.removeObserver(&calls, "once");
    });
    center.post("once");
    center.post("once");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, NoCallStartsAfterRemovalReturns) {
    NotificationCenter center;
    for (int round = 0; round < 50; ++round) {
        std::atomic<bool> removed{false};
        std::atomic<bool> lateCall{false};
        int token = 0;
        center.addObserver(&token, "tick", [&](const Notification&) {
            if (removed) {
                lateCall = true;
            }
        });
        std::atomic<bool> stop{false};
        std::vector<std::thread> posters;
        for (int i = 0; i < 3; ++i) {
            posters.emplace_back([&] {
                while (!stop) {
                    center.post("tick");
                }
            });
        }
        std::this_thread::yield();
        center.removeObserver(&token);
        removed = true;
        stop = true;
        for (auto& p : posters) {
            p.join();
        }
        EXPECT_FALSE(lateCall) << "round " << round;
    }
}

} // namespace
