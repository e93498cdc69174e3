// The app's store as the files beside it show it: closed at a clean end, and read as it is from
// a home that has become read-only.
#include "tests/support/AppProcess.h"
#include "tests/support/ReadOnlyMount.h"
#include "tests/support/ScopedHome.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The walk of the main road, with its snapshots into a folder of their own, which also takes
// the app's output; through a launcher, when there is one.
testsupport::AppRun walk(const std::filesystem::path& home, const testsupport::ScopedDirectory& out,
                         std::vector<std::string> launcher = {}) {
    return testsupport::AppProcess::run({"--home", home.string(), "--offscreen", "--language", "en",
                                         "--snapshot", out.path().string()},
                                        {}, out.path(), std::chrono::seconds{120},
                                        std::move(launcher));
}

// A start that runs past the list check and quits: it leaves the store made from the seed.
testsupport::AppRun shortStart(const std::filesystem::path& home,
                               const testsupport::ScopedDirectory& out,
                               std::vector<std::string> launcher) {
    const auto script = out.path() / "start.script";
    std::ofstream{script} << "wait screen SplashScreenViewController\n"
                             "answer 1 3\n"
                             "wait notification loadingDataFinished 60\n"
                             "quit\n";
    return testsupport::AppProcess::run(
        {"--home", home.string(), "--offscreen", "--script", script.string()}, {}, out.path(),
        std::chrono::seconds{120}, std::move(launcher));
}

void expectCleanEnd(const testsupport::AppRun& run) {
    const auto output = run.out + run.err;
    ASSERT_FALSE(run.timedOut) << "the app did not end\n" << output;
    ASSERT_TRUE(run.exitCode) << output;
    EXPECT_EQ(*run.exitCode, 0) << output;
}

// The walk reads the store on the camera screen and on the map; at its end the store is
// closed, so that neither its log nor the log's index is left beside it.
TEST(AppStoreFiles, ACleanEndLeavesNothingBesideTheStore) {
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

enum class ReadOnlyBy { Mount, Permissions };

void PrintTo(ReadOnlyBy by, std::ostream* out) {
    *out << (by == ReadOnlyBy::Mount ? "a read-only mount" : "a folder without write permission");
}

class ReadOnlyHomeTest : public testing::TestWithParam<ReadOnlyBy> {};

// A home that has become read-only since a clean run: the app goes on with the store it holds
// and walks its road to the end. Read-only as a mount is for everyone, root included, or as a
// folder without write permission is for its unprivileged owner.
TEST_P(ReadOnlyHomeTest, AHomeMadeReadOnlyAfterACleanRunWalksOnTheStoreItHolds) {
    constexpr uid_t nobody = 65534;
    const bool mounted = GetParam() == ReadOnlyBy::Mount;
    const auto launcher = mounted
                              ? std::vector<std::string>{}
                              : std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534",
                                                         "--regid=65534", "--clear-groups", "--"};
    testsupport::ScopedDirectory home;
    testsupport::ScopedDirectory out;
    if (!mounted) {
        giveTo(home.path(), nobody, nobody);
        giveTo(out.path(), nobody, nobody);
    }
    expectCleanEnd(shortStart(home.path(), out, launcher));
    std::optional<testsupport::ReadOnlyMount> mount;
    if (mounted) {
        mount.emplace(home.path());
    } else {
        std::filesystem::permissions(home.path() / "Documents", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        std::filesystem::permissions(home.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }

    const auto run = walk(mounted ? mount->path() : home.path(), out, launcher);

    expectCleanEnd(run);
    EXPECT_EQ((run.out + run.err).find("Error ="), std::string::npos) << run.out + run.err;
    const auto described = testsupport::fileText(out.path() / "005-map.txt");
    EXPECT_NE(described.find("Oslo Tryvasshøgda"), std::string::npos) << described;
}

INSTANTIATE_TEST_SUITE_P(Homes, ReadOnlyHomeTest,
                         testing::Values(ReadOnlyBy::Mount, ReadOnlyBy::Permissions),
                         [](const auto& info) {
                             return info.param == ReadOnlyBy::Mount
                                        ? "AReadOnlyMount"
                                        : "AFolderWithoutWritePermission";
                         });

} // namespace
