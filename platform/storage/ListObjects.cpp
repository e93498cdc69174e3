#include "platform/storage/ListObjects.h"

#include <charconv>
#include <cstring>
#include <pugixml.hpp>

namespace storage {
namespace {

constexpr std::string_view s3Namespace{"http://s3.amazonaws.com/doc/2006-03-01/"};

Error malformed(std::string what) {
    return Error{ErrorKind::Response, "the bucket listing is not a well-formed listing: " + what};
}

// Reads exactly `width` decimal digits at `at`.
bool readNumber(std::string_view text, std::size_t at, std::size_t width, int& value) {
    if (at + width > text.size()) {
        return false;
    }
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, first + width, value);
    return error == std::errc{} && end == first + width && *first != '-' && *first != '+';
}

} // namespace

std::optional<std::chrono::sys_seconds> parseUtcTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.fff]Z
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (text.size() < 20 || !readNumber(text, 0, 4, year) || text[4] != '-' ||
        !readNumber(text, 5, 2, month) || text[7] != '-' || !readNumber(text, 8, 2, day) ||
        text[10] != 'T' || !readNumber(text, 11, 2, hour) || text[13] != ':' ||
        !readNumber(text, 14, 2, minute) || text[16] != ':' || !readNumber(text, 17, 2, second)) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(19);
    if (rest.front() == '.') {
        const auto digits = rest.find_first_not_of("0123456789", 1);
        if (digits == 1 || digits == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(digits);
    }
    if (rest != "Z") {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
           std::chrono::seconds{second};
}

ListObjectsOutcome parseListObjects(std::string_view body) {
    pugi::xml_document document;
    const auto parsed = document.load_buffer(body.data(), body.size(),
                                             pugi::parse_default | pugi::parse_ws_pcdata_single,
                                             pugi::encoding_utf8);
    if (!parsed) {
        return malformed(std::string{"not XML ("} + parsed.description() + ")");
    }
    const auto root = document.document_element();
    if (std::strcmp(root.name(), "ListBucketResult") != 0) {
        return malformed(std::string{"its root element is <"} + root.name() +
                         ">, not <ListBucketResult>");
    }
    const auto xmlns = root.attribute("xmlns");
    if (xmlns && xmlns.value() != s3Namespace) {
        return malformed(std::string{"its namespace is "} + xmlns.value());
    }

    ListObjectsResult result;
    for (const auto entry : root.children("Contents")) {
        const auto key = entry.child("Key");
        const auto lastModified = entry.child("LastModified");
        if (!key || key.text().empty()) {
            return malformed("an entry has no key");
        }
        const auto time = parseUtcTime(lastModified.text().get());
        if (!time) {
            return malformed("the entry \"" + std::string{key.text().get()} +
                             "\" has no readable last-modified time");
        }
        result.contents.push_back(ObjectSummary{key.text().get(), *time});
    }
    return result;
}

} // namespace storage
