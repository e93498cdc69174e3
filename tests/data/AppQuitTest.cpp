#include "tests/support/AppProcess.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/s3/FaultServer.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Quitting while the list check still waits on the bucket (a server that never answers) ends
// the process at once and cleanly: the quit waits neither for the client's time-outs nor for
// its threads, which must not meet torn-down process-wide objects.
TEST(AppQuit, QuittingDuringAListCheckEndsTheProcessAtOnce) {
    std::vector<testsupport::FaultReply> replies(10, testsupport::FaultReply::stall());
    testsupport::FaultServer server{replies};
    for (int round = 0; round < 5; ++round) {
        testsupport::ScopedDirectory home;
        std::ofstream{home.path() / "settings.ini"}
            << testsupport::testKeyPairSettings() << "s3_endpoint = " << server.endpoint() << "\n";
        std::ofstream{home.path() / "quit.script"} << "wait screen SplashScreenViewController\n"
                                                   << "quit\n";
        const auto run =
            testsupport::AppProcess::run({"--home", home.path().string(), "--offscreen", "--script",
                                          (home.path() / "quit.script").string()},
                                         {}, home.path(), std::chrono::seconds{20});
        const auto output = run.out + run.err;
        ASSERT_FALSE(run.timedOut) << "round " << round << ": the app did not end\n" << output;
        ASSERT_TRUE(run.exitCode) << "round " << round << "\n" << output;
        EXPECT_EQ(*run.exitCode, 0) << "round " << round << "\n" << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_GE(server.requestCount(), static_cast<std::size_t>(round + 1))
            << "the check never reached the server";
    }
}

} // namespace
