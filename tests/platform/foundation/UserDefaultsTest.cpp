#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using foundation::UserDefaults;

TEST(UserDefaults, AbsentKeyReadsFalse) {
    testsupport::ScopedHome home;
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("databaseNeedsUpdate"));
}

TEST(UserDefaults, SynchronizedValuesSurviveARestart) {
    testsupport::ScopedHome home;
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setBoolForKey(true, "databaseNeedsUpdate");
    defaults.setBoolForKey(false, "fileDownloadAborted");
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults reloaded{foundation::AppHome::defaultsFile()};
    EXPECT_TRUE(reloaded.boolForKey("databaseNeedsUpdate"));
    EXPECT_FALSE(reloaded.boolForKey("fileDownloadAborted"));
}

TEST(UserDefaults, UnsynchronizedValuesAreNotWritten) {
    testsupport::ScopedHome home;
    UserDefaults::standardUserDefaults().setBoolForKey(true, "fileDownloadAborted");
    UserDefaults reloaded{foundation::AppHome::defaultsFile()};
    EXPECT_FALSE(reloaded.boolForKey("fileDownloadAborted"));
}

TEST(UserDefaults, FailedWriteReportsFalseAndLeavesNoTemporary) {
    testsupport::ScopedDirectory dir;
    // A folder where the file should be: the rename over it fails, even for root.
    std::filesystem::create_directories(dir.path() / "defaults.ini" / "occupied");
    UserDefaults defaults{dir.path() / "defaults.ini"};
    defaults.setBoolForKey(true, "kept");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(defaults.boolForKey("kept"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir.path()}, {}), 1);
}

TEST(UserDefaults, WritesFromManyThreadsLeaveOneWholeFile) {
    testsupport::ScopedDirectory dir;
    UserDefaults defaults{dir.path() / "defaults.ini"};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                defaults.setBoolForKey(i % 2 == 0, "key" + std::to_string(t));
                EXPECT_TRUE(defaults.synchronize());
                (void)defaults.boolForKey("key0");
            }
        });
    }
    for (auto& w : writers) {
        w.join();
    }
    UserDefaults reloaded{dir.path() / "defaults.ini"};
    for (int t = 0; t < 4; ++t) {
        EXPECT_FALSE(reloaded.boolForKey("key" + std::to_string(t)));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{dir.path()}, {}), 1);
}

} // namespace
