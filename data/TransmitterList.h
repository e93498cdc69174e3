#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The transmitter list's text, read as a stream: lines separated by single line feeds, fields
// separated by ';', coordinates in degrees, minutes and seconds. Nothing here touches the store
// or the screen, so that a list of any size is read with a small, fixed working set.
class TransmitterList {
public:
    // Fills the buffer with up to `size` bytes; the count read, 0 at the end, -1 with errno set
    // on a read error.
    using Source = std::function<long(char* buffer, std::size_t size)>;

    // Each read asks for `readSize` bytes; a line longer than that makes the buffer grow to hold
    // it, so that the working set is a few reads and the longest line.
    explicit TransmitterList(Source source, std::size_t readSize = 256 * 1024)
        : m_source{std::move(source)}, m_readSize{readSize == 0 ? 1 : readSize} {}

    // The next line without its line feed, valid until the next call. The text after the last
    // line feed is a line too (empty when the text ends with one), as a split at every line feed
    // gives. False at the end, or on a read error, which error() then tells (an errno value).
    bool nextLine(std::string_view& line);
    int error() const { return m_error; }

    // The five fields of a transmitter line; nothing for a line without exactly four ';'.
    static std::optional<std::array<std::string_view, 5>> fiveFields(std::string_view line);
    // Degrees, minutes and seconds separated by single blanks, as decimal degrees in single
    // precision; nothing for fewer than three parts, or a value beyond single precision.
    static std::optional<float> decimalDegrees(std::string_view cords);
    // The number a text starts with, read as a text's float value reads it: leading blanks
    // skipped, the longest decimal number taken, 0 when there is none.
    static float floatValue(std::string_view text);
    // The "%f" form of a value: six decimals, '.' whatever the locale.
    static std::string_view sixDecimals(float value, char (&buffer)[64]);

private:
    Source m_source;
    std::size_t m_readSize;
    std::string m_buffer{};
    std::size_t m_begin{0};
    std::size_t m_end{0};
    bool m_sourceEnded{false};
    bool m_lastLineGiven{false};
    int m_error{0};
};
