#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "tests/data/DataTestSupport.h"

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
        "^Error = .*ZTRANSMITTERS.*\n");
}

} // namespace
