#include "platform/storage/ServiceManager.h"

#include "tests/platform/storage/ClientWaiting.h"
#include "tests/support/TestKeyPair.h"
#include "tests/support/s3/FaultServer.h"

#include <gtest/gtest.h>

namespace storage {
namespace {

using storage_test::listAndWait;
using testsupport::FaultReply;
using testsupport::FaultServer;

const std::string emptyListing = "<ListBucketResult/>";

ServiceConfiguration configurationFor(const std::string& endpoint) {
    ServiceConfiguration configuration{"eu-west-1", testsupport::testKeyPair()};
    configuration.setEndpoint(endpoint);
    return configuration;
}

class ServiceManagerTest : public testing::Test {
protected:
    void SetUp() override { ServiceManager::resetDefault(); }
    void TearDown() override { ServiceManager::resetDefault(); }
};

TEST_F(ServiceManagerTest, LaterRequestsUseTheLastRegisteredConfiguration) {
    EXPECT_EQ(ServiceManager::defaultClient(), nullptr);

    FaultServer first{{FaultReply::answer(200, emptyListing)}};
    FaultServer second{{FaultReply::answer(200, emptyListing)}};
    ServiceManager::setDefaultConfiguration(configurationFor(first.endpoint()));
    const auto firstClient = ServiceManager::defaultClient();
    ASSERT_NE(firstClient, nullptr);
    EXPECT_EQ(ServiceManager::defaultClient(), firstClient);
    ASSERT_TRUE(listAndWait(*ServiceManager::defaultClient()));

    ServiceManager::setDefaultConfiguration(configurationFor(second.endpoint()));
    ASSERT_TRUE(listAndWait(*ServiceManager::defaultClient()));
    EXPECT_EQ(first.requestCount(), 1u);
    EXPECT_EQ(second.requestCount(), 1u);

    // A client still held outlives its replacement as the default.
    ASSERT_TRUE(listAndWait(*firstClient));
    EXPECT_EQ(first.requestCount(), 2u);

    ServiceManager::resetDefault();
    EXPECT_EQ(ServiceManager::defaultClient(), nullptr);
}

} // namespace
} // namespace storage
