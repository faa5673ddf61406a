// The search behind ovLineNumber and ovLineNumberEx: which lines of a text contain a given
// text. Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no empty
// line; a zero byte ends the text.
//
// Containment: the search text occurs as the same bytes, starting on a character (not on
// the second byte of a double-byte character), and the user's locale (CompareStringA)
// confirms the equality there. Without case sensitivity both sides are first upper-cased
// by the system's ANSI upper-casing.
//
// The text arrives in pieces (a file is read a window at a time, never whole) and each
// window of complete lines is searched as one: line breaks are counted only up to a match,
// and the locale is asked only where the bytes already match. Under a single-byte code page
// the upper-casing is a byte table taken from the system once per search and applied to
// each window; under a multi-byte one each line is upper-cased on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ov::sys {
class FileReader;
}

namespace ov::strings {

// Where the text comes from: read() fills up to size bytes and answers how many, 0 at the end.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// A text in memory.
class MemorySource : public TextSource {
public:
    explicit MemorySource(std::string_view text) : rest_(text) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::string_view rest_;
};

// An open file.
class FileSource : public TextSource {
public:
    explicit FileSource(sys::FileReader& file) : file_(file) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    sys::FileReader& file_;
};

class LineFinder {
public:
    // The source must outlive the finder. window: bytes read at a time (tests use tiny ones).
    LineFinder(TextSource& source, std::string_view needle, bool case_sensitive, std::size_t window = 256 * 1024);

    // The number (from 1) of the next line that contains the needle, 0 when none is left.
    std::uint64_t next();
    // How many lines the text has; call it once next() has answered 0.
    std::uint64_t line_count() const;

private:
    bool refill();
    std::uint64_t next_in_window();
    std::uint64_t next_line_by_line();
    bool confirmed(const char* at) const;
    void upper_case(char* p, std::size_t n) const;

    TextSource& source_;
    std::string needle_;       // upper-cased when the search ignores case
    bool case_sensitive_;
    bool line_by_line_ = false;
    bool impossible_ = false;  // the needle holds a line break: no line can contain it
    std::array<char, 256> upper_{};  // the upper-casing table (single-byte code pages)
    bool ascii_plain_ = false;       // ...which maps ASCII as a-z to A-Z and nothing else

    std::string buffer_;       // the window: complete lines up to cut_, then a partial one
    std::size_t filled_ = 0;
    std::size_t cut_ = 0;
    bool at_end_ = false;      // the source is exhausted (or met a zero byte)
    char last_byte_ = '\n';    // the text's last byte so far ('\n' while there is none)

    std::uint64_t breaks_ = 0;     // line breaks before counted_, from the text's start
    std::size_t pos_ = 0;          // where the search goes on, in the window
    std::size_t counted_ = 0;      // breaks are counted up to here, in the window
    std::size_t char_cursor_ = 0;  // a character start in the line being searched
    std::string line_;             // one upper-cased line (line-by-line search)
};

// Byte-level helpers, exposed for tests and benchmarks.
namespace detail {
// Line breaks in [b, e): every LF, and every CR not followed by an LF. No CR LF pair may
// straddle b or e.
std::uint64_t count_breaks(const char* b, const char* e);
// The first CR or LF in [b, e), or e.
const char* find_break(const char* b, const char* e);
// The first zero byte in [b, e), or e.
const char* find_zero(const char* b, const char* e);
// The first occurrence of needle (m >= 1 bytes) in [b, e), or null.
const char* find_bytes(const char* b, const char* e, const char* needle, std::size_t m);
}  // namespace detail

}  // namespace ov::strings
