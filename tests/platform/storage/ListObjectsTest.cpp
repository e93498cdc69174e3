#include "platform/storage/ListObjects.h"

#include <gtest/gtest.h>

namespace storage {
namespace {

using namespace std::chrono;

sys_seconds at(year_month_day date, int hour, int minute, int second) {
    return sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

TEST(ListObjects, ReadsKeysAndWholeSecondTimesInTheServiceOrder) {
    const auto outcome = parseListObjects(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <Name>kvarnelbux</Name><IsTruncated>true</IsTruncated><MaxKeys>1000</MaxKeys>
  <Contents><Key>coordinates.csv</Key><LastModified>2026-12-18T12:00:00.000Z</LastModified>
    <ETag>"x"</ETag><Size>16</Size><StorageClass>STANDARD</StorageClass></Contents>
  <Contents><Key>dir/s&#248;r &amp; nord.csv</Key><LastModified>2024-02-29T23:59:59.999Z</LastModified></Contents>
  <Contents><Key> </Key><LastModified>1999-01-01T00:00:00Z</LastModified></Contents>
</ListBucketResult>)");
    ASSERT_TRUE(outcome.succeeded()) << outcome.error()->message;
    const std::vector<ObjectSummary> expected{
        {"coordinates.csv", at(2026y / 12 / 18, 12, 0, 0)},
        {"dir/s\xC3\xB8r & nord.csv", at(2024y / 2 / 29, 23, 59, 59)},
        {" ", at(1999y / 1 / 1, 0, 0, 0)},
    };
    EXPECT_EQ(outcome.result().contents, expected);
}

TEST(ListObjects, EmptyBucketIsAnEmptyList) {
    for (
        const char* body :
        {R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Name>kvarnelbux</Name></ListBucketResult>)",
         "<ListBucketResult/>"}) {
        const auto outcome = parseListObjects(body);
        ASSERT_TRUE(outcome.succeeded()) << body;
        EXPECT_TRUE(outcome.result().contents.empty());
    }
}

TEST(ListObjects, AnythingButAWellFormedListingIsAnError) {
    const struct {
        const char* body;
        const char* reason;
    } cases[] = {
        {"", "not XML"},
        {"<html><body>Service Unavailable</body>", "not XML"},
        {"coordinates.csv 2026-12-18", "not XML"},
        {"<ListBucketResult><Contents><Key>a</Key>", "not XML"},
        {"<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>", "<Error>"},
        {"<ListAllMyBucketsResult/>", "<ListAllMyBucketsResult>"},
        {R"(<ListBucketResult xmlns="http://example.com/other"/>)", "namespace"},
        {"<ListBucketResult><Contents><LastModified>2026-12-18T12:00:00Z</LastModified>"
         "</Contents></ListBucketResult>",
         "no key"},
        {"<ListBucketResult><Contents><Key></Key><LastModified>2026-12-18T12:00:00Z"
         "</LastModified></Contents></ListBucketResult>",
         "no key"},
        {"<ListBucketResult><Contents><Key>a</Key></Contents></ListBucketResult>", "last-modified"},
        {"<ListBucketResult><Contents><Key>a</Key><LastModified>yesterday</LastModified>"
         "</Contents></ListBucketResult>",
         "last-modified"},
    };
    for (const auto& c : cases) {
        const auto outcome = parseListObjects(c.body);
        ASSERT_FALSE(outcome.succeeded()) << c.body;
        EXPECT_EQ(outcome.error()->kind, ErrorKind::Response);
        EXPECT_NE(outcome.error()->message.find(c.reason), std::string::npos)
            << c.body << ": " << outcome.error()->message;
    }
}

TEST(ListObjects, TimesAreUtcInS3sFormatOnly) {
    EXPECT_EQ(parseUtcTime("2026-12-18T12:34:56.000Z"), at(2026y / 12 / 18, 12, 34, 56));
    EXPECT_EQ(parseUtcTime("2026-12-18T12:34:56Z"), at(2026y / 12 / 18, 12, 34, 56));
    EXPECT_EQ(parseUtcTime("1970-01-01T00:00:00.5Z"), sys_seconds{});
    for (const char* text :
         {"", "2026-02-30T00:00:00Z", "2026-13-01T00:00:00Z", "2026-12-18T24:00:00Z",
          "2026-12-18T12:60:00Z", "2026-12-18T12:00:60Z", "2026-12-18 12:00:00Z",
          "2026-12-18T12:00:00", "2026-12-18T12:00:00+01:00", "2026-12-18T12:00:00.Z",
          "2026-1-18T12:00:00Z", "+026-12-18T12:00:00Z", "2026-12-18T12:00:00ZZ"}) {
        EXPECT_FALSE(parseUtcTime(text).has_value()) << text;
    }
}

} // namespace
} // namespace storage
