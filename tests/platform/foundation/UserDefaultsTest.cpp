#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/UnnamedFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The files in the folder, sorted.
std::vector<std::string> entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator{folder}) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isHiddenReplacement(const std::string& name) {
    const std::string prefix = ".defaults.ini.";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

std::string read(const std::filesystem::path& file) {
    std::ifstream in{file};
    return {std::istreambuf_iterator<char>{in}, {}};
}

// The kernel ends a process at the write that would take a file past its size limit: a
// process killed in the middle of writing new defaults. The file keeps the old ones whole;
// where the new contents had no name nothing is beside it, else only the hidden file, which
// the next start clears.
TEST(UserDefaults, AProcessEndedInTheMiddleOfAWriteLeavesTheOldFileWhole) {
    testsupport::ScopedDirectory dir;
    const auto file = dir.path() / "defaults.ini";
    {
        UserDefaults defaults{file};
        defaults.setBoolForKey(true, "databaseNeedsUpdate");
        ASSERT_TRUE(defaults.synchronize());
    }
    const auto before = read(file);
    const bool unnamed = testsupport::unnamedFilesWorkIn(dir.path());

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
        UserDefaults defaults{file};
        for (int i = 0; i < 2000; ++i) {
            defaults.setBoolForKey(false, "key" + std::to_string(i));
        }
        defaults.synchronize();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
        << "the writer was not ended midway: status " << status;

    EXPECT_EQ(read(file), before);
    const auto left = entries(dir.path());
    if (unnamed) {
        EXPECT_EQ(left, std::vector<std::string>{"defaults.ini"});
    } else {
        ASSERT_EQ(left.size(), 2u);
        EXPECT_TRUE(isHiddenReplacement(left[0])) << left[0];
        EXPECT_EQ(left[1], "defaults.ini");
    }
    const UserDefaults next{file};
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"defaults.ini"});
    EXPECT_TRUE(next.boolForKey("databaseNeedsUpdate"));
}

// The defaults get the mode any file the process makes gets, whichever road their write took.
TEST(UserDefaults, TheFileHasTheModeOfAFileMadeUnderTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        testsupport::ScopedDirectory dir;
        const mode_t old = ::umask(mask);
        UserDefaults defaults{dir.path() / "defaults.ini"};
        defaults.setBoolForKey(true, "databaseNeedsUpdate");
        const bool saved = defaults.synchronize();
        std::ofstream{dir.path() / "ordinary"} << "x";
        ::umask(old);
        ASSERT_TRUE(saved);
        EXPECT_EQ(std::filesystem::status(dir.path() / "defaults.ini").permissions(),
                  std::filesystem::status(dir.path() / "ordinary").permissions());
    }
}

// Without /proc an unnamed file could never be given its name; the write takes the named road.
TEST(UserDefaults, WithoutProcTheDefaultsAreStillSaved) {
    testsupport::ScopedDirectory dir;
    const auto file = dir.path() / "defaults.ini";
    const auto told = testsupport::withoutProc([&]() -> std::string {
        UserDefaults defaults{file};
        defaults.setBoolForKey(true, "databaseNeedsUpdate");
        if (!defaults.synchronize()) {
            return "not saved";
        }
        if (!UserDefaults{file}.boolForKey("databaseNeedsUpdate")) {
            return "saved, but not read back";
        }
        return entries(dir.path()) == std::vector<std::string>{"defaults.ini"}
                   ? ""
                   : "more than the defaults in the folder";
    });
    EXPECT_EQ(told, "");
    EXPECT_TRUE(UserDefaults{file}.boolForKey("databaseNeedsUpdate"));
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

// A process killed at any moment of its writes, the moment of the rename included: what it
// leaves beside the file can only be a hidden replacement, the file holds the whole contents of
// one write, and after the next start the file is all there is.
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

        // A kill before the first write was whole leaves no file at all.
        const auto left = entries(dir.path());
        for (const auto& name : left) {
            EXPECT_TRUE(name == "defaults.ini" || isHiddenReplacement(name)) << name;
        }
        const UserDefaults next{file};
        if (std::filesystem::exists(file)) {
            EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"defaults.ini"});
            EXPECT_TRUE(next.boolForKey("fileDownloadAborted"));
        } else {
            EXPECT_EQ(entries(dir.path()), std::vector<std::string>{});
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
