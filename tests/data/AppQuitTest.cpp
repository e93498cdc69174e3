#include "tests/support/ReadOnlyMount.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/s3/FaultServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Run {
    bool finished{false};
    int status{0};
    std::string output;
};

// Runs the app with the arguments, its output to a file, and waits at most the given time. A
// launcher, when there is one, is the command that the app is run through.
Run runApp(const std::vector<std::string>& arguments, const std::filesystem::path& log,
           std::chrono::seconds limit, const std::vector<std::string>& launcher = {}) {
    std::vector<std::string> copies{launcher};
    copies.emplace_back(TF_APP_BINARY);
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string& app = copies.front();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Run run;
    if (spawned != 0) {
        run.output = "cannot start " + app;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &run.status, WNOHANG) == pid) {
            run.finished = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
    if (!run.finished) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &run.status, 0);
    }
    std::ifstream in{log};
    run.output.assign(std::istreambuf_iterator<char>{in}, {});
    return run;
}

// Quitting while the list check still waits on the bucket (a server that never answers) ends
// the process at once and cleanly: the quit waits neither for the client's time-outs nor for
// its threads, which must not meet torn-down process-wide objects.
TEST(AppQuit, QuittingDuringAListCheckEndsTheProcessAtOnce) {
    std::vector<testsupport::FaultReply> replies(10, testsupport::FaultReply::stall());
    testsupport::FaultServer server{replies};
    for (int round = 0; round < 5; ++round) {
        testsupport::ScopedDirectory home;
        std::ofstream{home.path() / "settings.ini"}
            << "aws_access_key_id = AKIAIOSFODNN7EXAMPLE\n"
            << "aws_secret_access_key = wJalrXUtnFEMIK7MDENGbPxRfiCYEXAMPLEKEYab\n"
            << "s3_endpoint = " << server.endpoint() << "\n";
        std::ofstream{home.path() / "quit.script"} << "wait screen SplashScreenViewController\n"
                                                   << "quit\n";
        const auto run = runApp({"--home", home.path().string(), "--offscreen", "--script",
                                 (home.path() / "quit.script").string()},
                                home.path() / "app.log", std::chrono::seconds{20});
        ASSERT_TRUE(run.finished) << "round " << round << ": the app did not end\n" << run.output;
        ASSERT_TRUE(WIFEXITED(run.status)) << "round " << round << "\n" << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << "round " << round << "\n" << run.output;
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
        EXPECT_GE(server.requestCount(), static_cast<std::size_t>(round + 1))
            << "the check never reached the server";
    }
}

// The walk of the main road, with its snapshots into a folder of their own; by an unprivileged
// user, when one is named, to whom a folder without write permission is read-only.
Run walk(const std::filesystem::path& home, const testsupport::ScopedDirectory& out,
         const std::vector<std::string>& launcher = {}) {
    return runApp({"--home", home.string(), "--offscreen", "--snapshot", out.path().string()},
                  out.path() / "app.log", std::chrono::seconds{120}, launcher);
}

void expectCleanEnd(const Run& run) {
    ASSERT_TRUE(run.finished) << "the app did not end\n" << run.output;
    ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.output;
}

// The walk reads the store on the camera screen and on the map; at its end the store is
// closed, so that neither its log nor the log's index is left beside it.
TEST(AppQuit, ACleanEndLeavesNothingBesideTheStore) {
    testsupport::ScopedDirectory home;
    testsupport::ScopedDirectory out;
    expectCleanEnd(walk(home.path(), out));

    const auto store = home.path() / "Documents" / "TransmittersDB.sqlite";
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_FALSE(std::filesystem::exists(store.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(store.string() + "-shm"));
}

void giveTo(const std::filesystem::path& folder, uid_t user, gid_t group) {
    ASSERT_EQ(::chown(folder.c_str(), user, group), 0) << folder << ": " << std::strerror(errno);
}

// A home that has become read-only since a clean run: the app goes on with the store it holds
// and walks its road to the end. Read-only as a mount is for everyone, root included, or as a
// folder without write permission is for its unprivileged owner.
TEST(AppReadOnlyHome, AHomeMadeReadOnlyAfterACleanRunWalksOnTheStoreItHolds) {
    constexpr uid_t nobody = 65534;
    const std::vector<std::string> asNobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups", "--"};
    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "a read-only mount" : "a folder without write permission");
        const auto launcher = mounted ? std::vector<std::string>{} : asNobody;
        testsupport::ScopedDirectory home;
        testsupport::ScopedDirectory out;
        if (!mounted) {
            giveTo(home.path(), nobody, nobody);
            giveTo(out.path(), nobody, nobody);
        }
        expectCleanEnd(walk(home.path(), out, launcher));
        std::optional<testsupport::ReadOnlyMount> mount;
        if (mounted) {
            mount.emplace(home.path());
        } else {
            std::filesystem::permissions(home.path() / "Documents",
                                         std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
            std::filesystem::permissions(home.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
        std::filesystem::remove(out.path() / "005-map.txt");

        const auto run = walk(mounted ? mount->path() : home.path(), out, launcher);

        expectCleanEnd(run);
        EXPECT_EQ(run.output.find("Error ="), std::string::npos) << run.output;
        std::ifstream map{out.path() / "005-map.txt"};
        const std::string described{std::istreambuf_iterator<char>{map}, {}};
        EXPECT_NE(described.find("Oslo Tryvasshøgda"), std::string::npos) << described;
    }
}

} // namespace
