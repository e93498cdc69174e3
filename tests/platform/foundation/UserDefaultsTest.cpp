#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "tests/support/ScopedHome.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

// A process that ends while the defaults are written must leave nothing beside them: the
// new contents go into a file that has no name while they are written.
TEST(UserDefaults, TheFileBeingWrittenHasNoNameInTheFolder) {
    testsupport::ScopedDirectory dir;
    UserDefaults defaults{dir.path() / "defaults.ini"};
    defaults.setBoolForKey(true, "databaseNeedsUpdate");
    ASSERT_TRUE(defaults.synchronize());
    std::vector<std::string> seenWhileWriting;
    const foundation::FileManager::Writer looking = [&](int file, const char* data,
                                                        std::size_t size) {
        for (const auto& entry : std::filesystem::directory_iterator{dir.path()}) {
            seenWhileWriting.push_back(entry.path().filename().string());
        }
        return ::write(file, data, size);
    };
    std::string error;
    ASSERT_TRUE(foundation::writeFileAtomically(dir.path() / "defaults.ini",
                                                "databaseNeedsUpdate = false\n", looking, error))
        << error;
    EXPECT_EQ(seenWhileWriting, std::vector<std::string>{"defaults.ini"});
    EXPECT_FALSE(UserDefaults{dir.path() / "defaults.ini"}.boolForKey("databaseNeedsUpdate"));
}

// What a process that ended inside a write left under the temporary name goes at the next
// start; other files, hidden ones of a similar name included, stay.
TEST(UserDefaults, LeftoverTemporaryFilesGoWhenTheDefaultsAreLoaded) {
    testsupport::ScopedDirectory dir;
    const auto put = [&](const char* name, const char* text) {
        std::ofstream{dir.path() / name} << text;
    };
    put("defaults.ini", "fileDownloadAborted = true\n");
    put(".defaults.ini.a1B2c3", "databaseNeedsUpdate = true\n");
    put(".defaults.ini.ZZZZZZ", "");
    const std::vector<std::string> kept{".defaults.ini.abcdefg", ".defaults.ini.old",
                                        ".settings.ini.a1B2c3", "defaults.ini",
                                        "defaults.ini.a1B2c3"};
    for (const auto& name : kept) {
        if (name != "defaults.ini") {
            put(name.c_str(), "x");
        }
    }

    const UserDefaults defaults{dir.path() / "defaults.ini"};

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator{dir.path()}) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
    EXPECT_TRUE(defaults.boolForKey("fileDownloadAborted"));
    EXPECT_FALSE(defaults.boolForKey("databaseNeedsUpdate"));
}

// The issue as users met it: a process ended at any moment of its writes. Whatever moment it
// was, the next start finds the whole file of one write and nothing beside it.
TEST(UserDefaults, AProcessEndedWhileWritingLeavesOnlyTheWholeFile) {
    testsupport::ScopedDirectory dir;
    const auto file = dir.path() / "defaults.ini";
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            UserDefaults defaults{file};
            for (int i = 0;; ++i) {
                defaults.setBoolForKey(i % 2 == 0, "databaseNeedsUpdate");
                defaults.setBoolForKey(true, "fileDownloadAborted");
                defaults.synchronize();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds{500 + 397 * round});
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        const UserDefaults next{file};

        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator{dir.path()}) {
            left.push_back(entry.path().filename().string());
        }
        if (!left.empty()) {
            EXPECT_EQ(left, std::vector<std::string>{"defaults.ini"});
            EXPECT_TRUE(next.boolForKey("fileDownloadAborted"));
        }
    }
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
