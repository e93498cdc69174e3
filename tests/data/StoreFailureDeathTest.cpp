#include "tests/data/DataTestSupport.h"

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
        "");
}

TEST_F(StoreFailureDeathTest, AFetchThatFailsEndsTheProcess) {
    EXPECT_DEATH(
        {
            LaunchedApp app;
            app.launch();
            executeOnStore("DROP TABLE ZTRANSMITTERS");
            onMyQ([&] { app.database()->getAllTransmitters(); });
        },
        "");
}

} // namespace
