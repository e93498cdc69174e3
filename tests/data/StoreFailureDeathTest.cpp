#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "tests/data/DataTestSupport.h"
#include "tests/support/SmallFileSystem.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace datatest;

class StoreFailureDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StoreFailureDeathTest, AStoreThatCannotBeOpenedEndsTheProcess) {
    EXPECT_DEATH(
        {
            LaunchedApp app;
            // A folder with a file in it can be neither removed nor copied over nor opened.
            std::filesystem::create_directory(storePath());
            std::ofstream{storePath() / "inside"} << "x";
            app.launch();
        },
        "^Error = cannot open .*/Documents/TransmittersDB.sqlite as a store of the model "
        "TransmittersDB: .+\n");
}

// Each way of being unable to open the store ends the process after one line that names the
// store's path and the reason.
TEST_F(StoreFailureDeathTest, AnUnusableHomeEndsTheProcessSayingWhy) {
    EXPECT_DEATH(
        {
            LaunchedApp app;
            const auto documents = foundation::AppHome::root() / "Documents";
            std::filesystem::remove_all(documents);
            std::ofstream{documents} << "not a folder";
            app.launch();
        },
        "^Error = cannot open .*/Documents/TransmittersDB.sqlite: cannot make "
        ".*/Documents: Not a directory\n");
}

TEST_F(StoreFailureDeathTest, AMissingBundleEndsTheProcessSayingWhy) {
    EXPECT_DEATH(
        {
            ::setenv(foundation::Bundle::environmentVariable, "/nonexistent/bundle", 1);
            LaunchedApp app;
            app.launch();
        },
        "^Error = cannot open .*/Documents/TransmittersDB.sqlite: TransmittersDB.mom is not in "
        "the bundle /nonexistent/bundle\n");
}

TEST_F(StoreFailureDeathTest, AFetchThatFailsEndsTheProcess) {
    EXPECT_DEATH(
        {
            LaunchedApp app;
            app.launch();
            executeOnStore("DROP TABLE ZTRANSMITTERS");
            onMyQ([&] { app.database()->getAllTransmitters(); });
        },
        "^Error = cannot read .*/Documents/TransmittersDB.sqlite: .*ZTRANSMITTERS.*\n");
}

// The child is forked at the statement rather than started afresh, so that it finds the file
// system that the test mounted; the test's own process has no threads that a fork would lose.
class FullDiskDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    // A home on a file system of the given size.
    static void launchIn(const testsupport::SmallFileSystem& disk, LaunchedApp& app) {
        foundation::AppHome::setRoot(disk.path());
        app.launch();
    }
};

// Too small for the seed: one line with the store's path and the reason, and no empty store
// made by the open is left to pass for one at the next start.
TEST_F(FullDiskDeathTest, ALaunchOnAFullDiskSaysNoSpaceOnceAndLeavesNoStore) {
    testsupport::SmallFileSystem disk{8 * 1024};
    const auto documents = disk.path() / "Documents";
    EXPECT_DEATH(
        {
            LaunchedApp app;
            launchIn(disk, app);
        },
        "^Error = cannot copy [^\n]*/TransmittersDBCreator.sqlite to " + documents.string() +
            "/TransmittersDB.sqlite: No space left on device\n$");
    ASSERT_TRUE(std::filesystem::is_directory(documents));
    EXPECT_TRUE(std::filesystem::is_empty(documents));
}

// The disk fills up after the launch: the first query's line names the store and the reason.
TEST_F(FullDiskDeathTest, AQueryOnAFullDiskNamesTheStoreAndTheReason) {
    testsupport::SmallFileSystem disk{256 * 1024};
    EXPECT_DEATH(
        {
            LaunchedApp app;
            launchIn(disk, app);
            disk.fill();
            onMyQ([&] { app.database()->getAllTransmitters(); });
        },
        "^Error = cannot read " + (disk.path() / "Documents").string() +
            "/TransmittersDB.sqlite: disk I/O error \\(No space left on device\\)\n$");
}

} // namespace
