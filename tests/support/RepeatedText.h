#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// A text that may be far larger than memory, made as it is read: `start`, then `length` bytes
// that repeat `pattern`, then `tail`. Only a block of the pattern is kept.
class RepeatedText {
public:
    RepeatedText(std::string start, const std::string& pattern, std::uint64_t length,
                 std::string tail);

    // Fills the buffer as a read of the text's next bytes would: the count, 0 at its end.
    long read(char* buffer, std::size_t room);
    std::uint64_t size() const { return m_start.size() + m_length + m_tail.size(); }

private:
    std::string m_start;
    std::size_t m_patternSize;
    // The pattern repeated over some kibibytes, so that a read is one copy.
    std::string m_block;
    std::uint64_t m_length;
    std::string m_tail;
    std::uint64_t m_offset{0};
};

} // namespace testsupport
