#include "data/TransmitterList.h"

#include "tests/support/MemoryLimit.h"
#include "tests/support/RepeatedText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// A source that hands out the text in pieces of at most `step` bytes.
TransmitterList::Source piecesOf(const std::string& text, std::size_t step) {
    return [&text, step, offset = std::size_t{0}](char* buffer, std::size_t room) mutable {
        const auto count = std::min({room, step, text.size() - offset});
        std::memcpy(buffer, text.data() + offset, count);
        offset += count;
        return static_cast<long>(count);
    };
}

std::vector<Fields> allFields(TransmitterList& list) {
    std::vector<Fields> result;
    TransmitterList::Fields fields;
    while (list.nextFields(fields)) {
        result.emplace_back(fields.begin(), fields.end());
    }
    return result;
}

TEST(TransmitterList, GivesTheFieldsOfEveryLineOfFiveFieldsAfterTheHeader) {
    const std::string longName(100'000, 'n');
    const std::string manyFields(100'000, ';');
    struct Case {
        const char* what;
        std::string text;
        std::vector<Fields> lines;
    };
    const std::vector<Case> cases{
        {"an empty text", "", {}},
        {"a header of five fields alone", "a;b;c;d;e", {}},
        {"a header of five fields and a line feed", "a;b;c;d;e\n", {}},
        {"lines of four and six fields between transmitters",
         "h\nA;1 2 3;4 5 6;7;8\nB;1;2;3\nC;1;2;3;4;5\n;;;;\nD;x;y;z;w",
         {{"A", "1 2 3", "4 5 6", "7", "8"}, {"", "", "", "", ""}, {"D", "x", "y", "z", "w"}}},
        {"carriage returns stay in the last field",
         "h\r\nA;1;2;3;4\r\n\rB;1;2;3;4\r",
         {{"A", "1", "2", "3", "4\r"}, {"\rB", "1", "2", "3", "4\r"}}},
        // A list saved with carriage returns alone is one line: its header.
        {"carriage returns as the only line ends", "h\rA;1;2;3;4\rB;1;2;3;4\r", {}},
        {"empty lines and a final line feed", "h\n\n\nA;1;2;3;4\n\n", {{"A", "1", "2", "3", "4"}}},
        {"a long name",
         "h\n" + longName + ";1;2;3;4\nB;1;2;3;4",
         {{longName, "1", "2", "3", "4"}, {"B", "1", "2", "3", "4"}}},
        {"a long header and a long line of too many fields",
         longName + "\n" + manyFields + "\nB;1;2;3;4\n" + manyFields,
         {{"B", "1", "2", "3", "4"}}},
    };
    // Reads of one byte, of a few, and of more than a whole line, each given whole or in
    // pieces, so that lines and separators fall at every place of a read.
    const std::vector<std::pair<std::size_t, std::size_t>> reads{
        {1, 1}, {2, 2}, {3, 1}, {7, 5}, {64, 64}, {256 * 1024, 256 * 1024}, {256 * 1024, 3}};
    for (const auto& c : cases) {
        for (const auto& [readSize, step] : reads) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << ", reads of " << readSize << " given in pieces of " << step);
            TransmitterList list{piecesOf(c.text, step), readSize};

            EXPECT_EQ(allFields(list), c.lines);
            EXPECT_EQ(list.error(), 0);
            TransmitterList::Fields fields;
            EXPECT_FALSE(list.nextFields(fields));
        }
    }
}

TEST(TransmitterList, AReadErrorEndsTheLinesAndIsTold) {
    const std::string text = "h\nA;1;2;3;4\nB;1;2;3;4\nC;1;2;3;4";
    const Fields a{"A", "1", "2", "3", "4"};
    const Fields b{"B", "1", "2", "3", "4"};
    // Only the lines whose line feed came before the error: the line it cut is not given, even
    // when its five fields are all there.
    const std::vector<std::pair<std::size_t, std::vector<Fields>>> cases{
        {0, {}}, {11, {}}, {12, {a}}, {26, {a, b}}, {text.size(), {a, b}}};
    for (const auto& [failingAt, lines] : cases) {
        SCOPED_TRACE(failingAt);
        std::size_t offset = 0;
        TransmitterList list{
            [&, failingAt = failingAt](char* buffer, std::size_t room) -> long {
                if (offset == failingAt) {
                    errno = EIO;
                    return -1;
                }
                const auto count = std::min({room, std::size_t{6}, failingAt - offset});
                std::memcpy(buffer, text.data() + offset, count);
                offset += count;
                return static_cast<long>(count);
            },
            4};

        EXPECT_EQ(allFields(list), lines);
        EXPECT_EQ(list.error(), EIO);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs in a child process that may take only 64 MiB more: a gibibyte of text in one line,
// repeating `pattern`, then a line feed and a transmitter line.
void readAGibibyteLineIn64MiB(const std::string& start, const std::string& pattern) {
    testsupport::RepeatedText text{start, pattern, std::uint64_t{1} << 30,
                                   "\nLast;1 2 3;4 5 6;7;8"};
    if (!testsupport::limitMemoryToCurrentAnd(std::uint64_t{64} << 20)) {
        std::fprintf(stderr, "no memory limit\n");
        std::_Exit(2);
    }
    TransmitterList list{
        [&text](char* buffer, std::size_t room) { return text.read(buffer, room); }};
    TransmitterList::Fields fields;
    const bool last = list.nextFields(fields) && fields[0] == "Last" && fields[4] == "8";
    std::_Exit(last && !list.nextFields(fields) && list.error() == 0 ? 0 : 1);
}
#endif

TEST(TransmitterList, ALineThatIsNoTransmitterLineIsNotKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for a memory limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readAGibibyteLineIn64MiB("", "x"), testing::ExitedWithCode(0), "")
        << "a header of a gibibyte";
    EXPECT_EXIT(readAGibibyteLineIn64MiB("h\n", "Site;59 54 30;10 45 12;100;40\r"),
                testing::ExitedWithCode(0), "")
        << "a gibibyte of lines ended by carriage returns only, after the header";
#endif
}

} // namespace
