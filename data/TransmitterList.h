#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

// The transmitter list's text, read as a stream: lines separated by single line feeds, fields
// separated by ';', coordinates in degrees, minutes and seconds. Nothing here touches the store
// or the screen, so that a list of any size is read with a small, fixed working set.
class TransmitterList {
public:
    // Fills the buffer with up to `size` bytes; the count read, 0 at the end, -1 with errno set
    // on a read error.
    using Source = std::function<long(char* buffer, std::size_t size)>;
    using Fields = std::array<std::string_view, 5>;

    // Each read asks for `readSize` bytes. Every byte is looked at once, and a line is kept
    // beyond the read it began in only while it can still be a transmitter line, so that the
    // working set is one read and the longest line after the header with at most four ';'.
    explicit TransmitterList(Source source, std::size_t readSize = 256 * 1024);

    // The fields of the next transmitter line: a line after the first (the header) with exactly
    // four ';'. The text after the last line feed is a line too, as a split at every line feed
    // gives; every other line is passed over. The fields are valid until the next call. False
    // at the end, or on a read error, which error() then tells (an errno value).
    bool nextFields(Fields& fields);
    int error() const { return m_error; }

    // Degrees, minutes and seconds separated by single blanks, as decimal degrees in single
    // precision; nothing for fewer than three parts, or a value beyond single precision.
    static std::optional<float> decimalDegrees(std::string_view cords);
    // The number a text starts with, read as a text's float value reads it: leading blanks
    // skipped, the longest decimal number taken, 0 when there is none.
    static float floatValue(std::string_view text);
    // The "%f" form of a value: six decimals, '.' whatever the locale.
    static std::string_view sixDecimals(float value, char (&buffer)[64]);

private:
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };

    // One more read into the chunk; false at the end of the text or on a read error.
    bool read();
    // Notes where the line's separators in these bytes are; a fifth one means the line is no
    // transmitter line.
    void findSeparators(const char* bytes, std::size_t size);
    // Adds bytes to the line kept across reads; std::bad_alloc when there is no memory for them.
    void keep(const char* bytes, std::size_t size);
    // The fields of the line that ends here, which is a transmitter line.
    void split(const char* line, std::size_t size, Fields& fields) const;
    void startLine();

    Source m_source;
    std::size_t m_readSize;
    std::unique_ptr<char[]> m_chunk;
    std::size_t m_at{0};
    std::size_t m_end{0};
    bool m_sourceEnded{false};
    bool m_lastLineSeen{false};
    int m_error{0};
    // The line being read: whether it can still be a transmitter line (the header never is),
    // and while it can, its length so far and where its separators are; its bytes from earlier
    // reads are then in m_kept.
    bool m_candidate{false};
    std::size_t m_length{0};
    std::array<std::size_t, 4> m_separators{};
    std::size_t m_separatorCount{0};
    // Grown with realloc, which moves a large block's pages instead of copying them, so that a
    // long line costs its length once.
    std::unique_ptr<char, Free> m_kept;
    std::size_t m_keptCapacity{0};
};
