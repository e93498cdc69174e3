#pragma once

#include "platform/storage/Outcome.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage {

// Names the bucket only: the first page of its listing, no prefix, marker or page size.
struct ListObjectsRequest {
    std::string bucket{};
};

struct ObjectSummary {
    std::string key{};
    std::chrono::sys_seconds lastModified{}; // UTC, whole seconds

    friend bool operator==(const ObjectSummary&, const ObjectSummary&) = default;
};

struct ListObjectsResult {
    std::vector<ObjectSummary> contents{}; // in the service's order, ascending keys
};

using ListObjectsOutcome = Outcome<ListObjectsResult>;

// Reads the body of a successful ListObjects answer. Anything but a ListBucketResult document
// whose every entry has a key and a last-modified time is an error, never an empty bucket.
ListObjectsOutcome parseListObjects(std::string_view body);

// ISO 8601 in UTC as S3 writes it, "2026-12-18T12:00:00.000Z"; the fraction is optional and
// dropped. Empty when the text is not such a time.
std::optional<std::chrono::sys_seconds> parseUtcTime(std::string_view text);

} // namespace storage
