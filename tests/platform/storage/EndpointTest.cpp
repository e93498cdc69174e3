#include "platform/storage/Endpoint.h"

#include <gtest/gtest.h>

namespace storage {
namespace {

TEST(Endpoint, RegionEndpointNamesTheBucketInTheHostOverHttps) {
    const auto endpoint = Endpoint::forRegion("eu-west-1");
    ASSERT_TRUE(endpoint.succeeded());
    EXPECT_EQ(endpoint.result().url("kvarnelbux", ""),
              "https://kvarnelbux.s3.eu-west-1.amazonaws.com/");
    EXPECT_EQ(endpoint.result().url("kvarnelbux", "coordinates.csv"),
              "https://kvarnelbux.s3.eu-west-1.amazonaws.com/coordinates.csv");
    EXPECT_FALSE(Endpoint::forRegion("eu-west-1.evil.com/x").succeeded());
}

TEST(Endpoint, AcceptsHttpsAnywhereAndPlainHttpOnlyOnLoopback) {
    const struct {
        const char* url;
        const char* bucketUrl;
    } cases[] = {
        {"https://s3.example.com", "https://s3.example.com/kvarnelbux"},
        {"https://minio.example.com:9000/", "https://minio.example.com:9000/kvarnelbux"},
        {"https://10.1.2.3:9000", "https://10.1.2.3:9000/kvarnelbux"},
        {"http://127.0.0.1:5000", "http://127.0.0.1:5000/kvarnelbux"},
        {"http://127.10.20.30", "http://127.10.20.30/kvarnelbux"},
        {"http://localhost:9000", "http://localhost:9000/kvarnelbux"},
        {"HTTP://LocalHost:9000", "http://localhost:9000/kvarnelbux"},
        {"http://[::1]:9000", "http://[::1]:9000/kvarnelbux"},
    };
    for (const auto& c : cases) {
        const auto endpoint = Endpoint::parse(c.url);
        ASSERT_TRUE(endpoint.succeeded()) << c.url << ": " << endpoint.error()->message;
        EXPECT_EQ(endpoint.result().url("kvarnelbux", ""), c.bucketUrl) << c.url;
        EXPECT_EQ(endpoint.result().url("kvarnelbux", "dir/a b.csv"),
                  std::string{c.bucketUrl} + "/dir/a%20b.csv")
            << c.url;
        EXPECT_EQ(endpoint.result().isLoopback(), std::string_view{c.url}.find("http:") == 0 ||
                                                      std::string_view{c.url}.find("HTTP:") == 0)
            << c.url;
    }
}

TEST(Endpoint, RefusesWhatIsNotAPlainHostOrWouldSendPlainHttpOffTheMachine) {
    const struct {
        const char* url;
        const char* reason;
    } cases[] = {
        {"http://example.com", "plain http"},
        {"http://10.0.0.1:9000", "plain http"},
        {"http://192.168.1.10", "plain http"},
        {"http://127.0.0.1.example.com", "plain http"},
        {"http://localhost.example.com", "plain http"},
        {"http://128.0.0.1", "plain http"},
        {"http://127.0.0.256", "plain http"},
        {"http://127.0.0", "plain http"},
        {"http://127.0.0.08", "plain http"},
        {"http://127.0.0.01", "plain http"},
        {"http://0127.0.0.1", "plain http"},
        {"http://127.000.0.1", "plain http"},
        {"http://[::2]:9000", "plain http"},
        {"ftp://127.0.0.1", "neither https nor http"},
        {"file:///etc/passwd", "neither https nor http"},
        {"s3.example.com", "not a URL"},
        {"https://user:password@s3.example.com", "only a host and a port"},
        {"https://s3.example.com/bucket", "only a host and a port"},
        {"https://s3.example.com?list-type=2", "only a host and a port"},
        {"https://s3.example.com#top", "only a host and a port"},
        {"https://", "does not name a host"},
        {"https://:9000", "does not name a host"},
        {"https://exa mple.com", "does not name a host"},
        {"https://-example.com", "does not name a host"},
        {"https://s3.example.com:0", "port number"},
        {"https://s3.example.com:65536", "port number"},
        {"https://s3.example.com:", "port number"},
        {"https://s3.example.com:9000x", "port number"},
    };
    for (const auto& c : cases) {
        const auto endpoint = Endpoint::parse(c.url);
        ASSERT_FALSE(endpoint.succeeded()) << c.url;
        EXPECT_EQ(endpoint.error()->kind, ErrorKind::Configuration);
        EXPECT_NE(endpoint.error()->message.find(c.reason), std::string::npos)
            << c.url << ": " << endpoint.error()->message;
        EXPECT_EQ(endpoint.error()->message.find("password"), std::string::npos)
            << endpoint.error()->message;
    }
}

TEST(Endpoint, KeysArePercentEncodedExceptUnreservedCharactersAndSlashes) {
    const struct {
        const char* key;
        const char* path;
    } cases[] = {
        {"coordinates.csv", "coordinates.csv"},
        {"a b.csv", "a%20b.csv"},
        {"x+y=z&w", "x%2By%3Dz%26w"},
        {"dir/sub/file~_-.csv", "dir/sub/file~_-.csv"},
        {"s\xC3\xB8r.csv", "s%C3%B8r.csv"},
        {"../outside", "../outside"},
        {"100%?#", "100%25%3F%23"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeKeyPath(c.key), c.path) << c.key;
    }
}

TEST(Endpoint, BucketNamesFollowS3Rules) {
    for (const char* name : {"kvarnelbux", "abc", "a.b-c", "0bucket9"}) {
        EXPECT_TRUE(isValidBucketName(name)) << name;
    }
    for (const char* name :
         {"", "ab", "Kvarnelbux", "-abc", "abc-", "a/b", "a b", "a_b", "kvarnelbux?x=1"}) {
        EXPECT_FALSE(isValidBucketName(name)) << name;
    }
    EXPECT_TRUE(isValidBucketName(std::string(63, 'a')));
    EXPECT_FALSE(isValidBucketName(std::string(64, 'a')));
}

} // namespace
} // namespace storage
