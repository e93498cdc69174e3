#include "platform/storage/Settings.h"

#include "tests/platform/storage/StorageTestFolder.h"
#include "tests/support/TestKeyPair.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace storage {
namespace {

using storage_test::StorageTestFolder;
using storage_test::writeFile;

const std::string keyId{testsupport::testAccessKeyId};
const std::string fileSecret{testsupport::testSecretAccessKey};

class SettingsTest : public testing::Test {
protected:
    void SetUp() override { clearEnvironment(); }
    void TearDown() override { clearEnvironment(); }

    static void clearEnvironment() {
        for (auto name : {accessKeyIdVariable, secretAccessKeyVariable, endpointVariable,
                          attemptTimeoutVariable}) {
            ::unsetenv(std::string{name}.c_str());
        }
    }

    StorageTestFolder m_home;
    std::filesystem::path m_file{m_home.path() / "settings.ini"};
};

TEST_F(SettingsTest, ReadsTheKeyPairAndEndpointFromTheFile) {
    writeFile(m_file, std::string{"# storage\r\n\n"} + "  aws_access_key_id =  " + keyId +
                          "  \r\n"
                          "; a comment\n"
                          "aws_secret_access_key=" +
                          fileSecret + "\n" + "s3_endpoint = http://127.0.0.1:5000\n");
    const auto settings = loadSettings(m_file);
    ASSERT_TRUE(settings.credentials.has_value());
    EXPECT_EQ(settings.credentials->accessKeyId, keyId);
    EXPECT_EQ(settings.credentials->secretAccessKey.reveal(), fileSecret);
    EXPECT_EQ(settings.endpoint, "http://127.0.0.1:5000");
}

TEST_F(SettingsTest, EnvironmentWinsOverTheFileNameByName) {
    writeFile(m_file, std::string{"aws_access_key_id = AKIAFROMFILE00000000\n"} +
                          "aws_secret_access_key = " + fileSecret + "\n" +
                          "s3_endpoint = https://file.example.com\n");
    ::setenv(std::string{secretAccessKeyVariable}.c_str(), "from-environment", 1);
    ::setenv(std::string{endpointVariable}.c_str(), "https://env.example.com", 1);
    const auto settings = loadSettings(m_file);
    ASSERT_TRUE(settings.credentials.has_value());
    EXPECT_EQ(settings.credentials->accessKeyId, "AKIAFROMFILE00000000");
    EXPECT_EQ(settings.credentials->secretAccessKey.reveal(), "from-environment");
    EXPECT_EQ(settings.endpoint, "https://env.example.com");
}

TEST_F(SettingsTest, WithoutFileOrEnvironmentThereIsNoKeyPairAndNothingIsSaid) {
    testing::internal::CaptureStderr();
    const auto settings = loadSettings(m_file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(settings.credentials.has_value());
    EXPECT_EQ(settings.endpoint, "");
    EXPECT_FALSE(settings.attemptTimeout.has_value());
}

TEST_F(SettingsTest, HalfAKeyPairIsNotUsedAndIsTold) {
    writeFile(m_file, std::string{"aws_secret_access_key = "} + fileSecret + "\n");
    testing::internal::CaptureStderr();
    const auto fromFile = loadSettings(m_file);
    const auto told = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fromFile.credentials.has_value());
    EXPECT_NE(told.find("without its access key id"), std::string::npos) << told;
    EXPECT_EQ(told.find(fileSecret), std::string::npos);

    std::filesystem::remove(m_file);
    ::setenv(std::string{accessKeyIdVariable}.c_str(), keyId.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadSettings(m_file).credentials.has_value());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("without its secret access key"),
              std::string::npos);
}

TEST_F(SettingsTest, StrayLinesAreToldByNumberWithoutTheirText) {
    writeFile(m_file, "aws_access_key_id = " + keyId + "\n" + fileSecret + "\n" +
                          "aws_secret = " + fileSecret + "\n");
    testing::internal::CaptureStderr();
    const auto settings = loadSettings(m_file);
    const auto told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("settings.ini line 2 "), std::string::npos) << told;
    EXPECT_NE(told.find("settings.ini line 3 "), std::string::npos) << told;
    EXPECT_EQ(told.find(fileSecret), std::string::npos) << told;
    EXPECT_EQ(told.find(keyId), std::string::npos) << told;
    EXPECT_FALSE(settings.credentials.has_value());
}

struct TimeoutCase {
    const char* written;
    std::optional<std::chrono::seconds> taken;
};

void PrintTo(const TimeoutCase& timeout, std::ostream* out) {
    *out << '"' << timeout.written << '"';
}

class AttemptTimeoutTest : public SettingsTest, public testing::WithParamInterface<TimeoutCase> {};

// What is not taken is told without its text, and the client's own default stays.
TEST_P(AttemptTimeoutTest, TakesWholeSecondsWithinTheRange) {
    writeFile(m_file, std::string{"s3_timeout = "} + GetParam().written + "\n");
    testing::internal::CaptureStderr();
    const auto fromFile = loadSettings(m_file);
    const auto told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fromFile.attemptTimeout, GetParam().taken);
    EXPECT_EQ(told.empty(), GetParam().taken.has_value()) << told;
    EXPECT_EQ(told.find(std::string{"= "} + GetParam().written), std::string::npos) << told;

    // The environment's value is read the same way, and wins over the file's.
    writeFile(m_file, "s3_timeout = 7\n");
    ::setenv(std::string{attemptTimeoutVariable}.c_str(), GetParam().written, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadSettings(m_file).attemptTimeout, GetParam().taken);
    EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), GetParam().taken.has_value());
}

using std::chrono::seconds;
INSTANTIATE_TEST_SUITE_P(
    Values, AttemptTimeoutTest,
    testing::Values(TimeoutCase{"1", seconds{1}}, TimeoutCase{"45", seconds{45}},
                    TimeoutCase{"3600", seconds{3600}}, TimeoutCase{"0", std::nullopt},
                    TimeoutCase{"3601", std::nullopt}, TimeoutCase{"-5", std::nullopt},
                    TimeoutCase{"2.5", std::nullopt}, TimeoutCase{"10s", std::nullopt},
                    TimeoutCase{"soon", std::nullopt},
                    TimeoutCase{"99999999999999999999", std::nullopt}));

TEST_F(SettingsTest, TheKeyPairPrintsRedacted) {
    const StaticCredentials credentials{keyId, Secret{"short"}};
    std::ostringstream streamed;
    streamed << credentials.secretAccessKey << " " << credentials;
    EXPECT_EQ(streamed.str(), "[redacted] [key pair redacted]");
    // What a failing assertion would print.
    EXPECT_EQ(testing::PrintToString(credentials.secretAccessKey), "[redacted]");
    EXPECT_EQ(testing::PrintToString(credentials), "[key pair redacted]");
    EXPECT_EQ(testing::PrintToString(std::optional<StaticCredentials>{credentials}),
              "([key pair redacted])");
}

} // namespace
} // namespace storage
