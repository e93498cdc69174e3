#pragma once

#include "tests/support/s3/MotoServer.h"

#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace testsupport {

// A suite against one moto_server for all its tests, with the app's bucket made once and
// emptied before each test. A server that cannot start fails every test with the reason.
class MotoBucketTest : public testing::Test {
protected:
    static constexpr const char* bucket = "kvarnelbux";

    static void SetUpTestSuite() {
        try {
            s_server = MotoServer::start();
            s_server->createBucket(bucket);
        } catch (const std::exception& failure) {
            s_server.reset();
            s_startFailure = failure.what();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_server) << s_startFailure;
        for (const auto& object : s_server->listObjects(bucket)) {
            s_server->deleteObject(bucket, object.key);
        }
    }

    static inline std::unique_ptr<MotoServer> s_server;
    static inline std::string s_startFailure;
};

} // namespace testsupport
