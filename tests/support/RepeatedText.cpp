#include "tests/support/RepeatedText.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

RepeatedText::RepeatedText(std::string start, const std::string& pattern, std::uint64_t length,
                           std::string tail)
    : m_start{std::move(start)}, m_patternSize{pattern.size()}, m_length{length}, m_tail{std::move(
                                                                                      tail)} {
    while (!pattern.empty() && m_block.size() < (std::size_t{1} << 16)) {
        m_block += pattern;
    }
}

long RepeatedText::read(char* buffer, std::size_t room) {
    const auto end = m_start.size() + m_length;
    std::size_t count = 0;
    if (m_offset < m_start.size()) {
        count = std::min(room, static_cast<std::size_t>(m_start.size() - m_offset));
        std::memcpy(buffer, m_start.data() + m_offset, count);
    } else if (m_offset < end) {
        const auto at = static_cast<std::size_t>((m_offset - m_start.size()) % m_patternSize);
        count = static_cast<std::size_t>(
            std::min<std::uint64_t>({room, end - m_offset, m_block.size() - at}));
        std::memcpy(buffer, m_block.data() + at, count);
    } else if (m_offset < size()) {
        count = std::min(room, static_cast<std::size_t>(size() - m_offset));
        std::memcpy(buffer, m_tail.data() + (m_offset - end), count);
    }
    m_offset += count;
    return static_cast<long>(count);
}

} // namespace testsupport
