#include "platform/shell/NotificationRecorder.h"

#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

void post(const std::string& name) {
    foundation::NotificationCenter::defaultCenter().post(name);
}

// A wait that begins after the post still sees it, once per post.
TEST(NotificationRecorderTest, PostsBeforeTheWaitAreTakenOnceEach) {
    shell::NotificationRecorder recorder{{"loadingDataFinished"}};
    post("loadingDataFinished");
    post("loadingDataFinished");
    post("somethingElse");
    EXPECT_TRUE(recorder.take("loadingDataFinished"));
    EXPECT_TRUE(recorder.take("loadingDataFinished"));
    EXPECT_FALSE(recorder.take("loadingDataFinished"));
    EXPECT_FALSE(recorder.take("somethingElse"));
}

TEST(NotificationRecorderTest, PostsFromOtherThreadsAreCounted) {
    shell::NotificationRecorder recorder{{"fromAfar"}};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i) {
        posters.emplace_back([] {
            for (int j = 0; j < 25; ++j) {
                post("fromAfar");
            }
        });
    }
    for (auto& poster : posters) {
        poster.join();
    }
    int taken = 0;
    while (recorder.take("fromAfar")) {
        ++taken;
    }
    EXPECT_EQ(taken, 100);
}

} // namespace
