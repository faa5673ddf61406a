// The search behind ovLineNumber and ovLineNumberEx: which lines of a text contain a given
// text. Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no empty
// line; a zero byte ends the text.
//
// Containment: the search text occurs as the same bytes, starting on a character (not on
// the second byte of a double-byte character), and the user's locale (CompareStringA)
// confirms the equality there. Without case sensitivity both sides are first upper-cased
// by the system's ANSI upper-casing.
//
// The text is searched as a whole, not line by line: line breaks are counted only up to a
// match, and the locale is asked only where the bytes already match. Under a single-byte
// code page the upper-casing is a byte table taken from the system once per search and
// applied to the whole text; under a multi-byte one each line is upper-cased on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov::strings {

class LineFinder {
public:
    // needle must not be empty. The text is kept by reference: it must outlive the finder.
    LineFinder(std::string_view text, std::string_view needle, bool case_sensitive);
    // Takes the text over (a file's contents) and may upper-case it in place.
    LineFinder(std::string&& text, std::string_view needle, bool case_sensitive);
    // It points into its own text: never copied or moved.
    LineFinder(const LineFinder&) = delete;
    LineFinder& operator=(const LineFinder&) = delete;

    // The number (from 1) of the next line that contains the needle, 0 when none is left.
    std::uint64_t next();
    // How many lines the text has.
    std::uint64_t line_count() const;

private:
    void prepare(std::string_view needle);
    std::uint64_t next_in_whole_text();
    std::uint64_t next_line_by_line();
    bool confirmed(const char* at) const;

    std::string owned_;       // the text when taken over, or its upper-cased copy
    std::string_view text_;   // the text searched
    std::string needle_;      // upper-cased when the search ignores case
    bool case_sensitive_;
    bool line_by_line_ = false;
    bool impossible_ = false; // the needle holds a line break: no line can contain it

    std::size_t pos_ = 0;         // where the search goes on
    std::size_t counted_ = 0;     // breaks are counted up to here
    std::uint64_t breaks_ = 0;    // line breaks before counted_
    std::size_t line_start_ = 0;  // start of the line holding counted_ (double-byte pages)
    std::size_t char_cursor_ = 0; // a character start in that line, at or after line_start_
    std::string line_;            // one upper-cased line (line-by-line search)
};

// Byte-level helpers, exposed for tests and benchmarks.
namespace detail {
// Line breaks in [b, e): every LF, and every CR not followed by an LF. No CR LF pair may
// straddle b or e.
std::uint64_t count_breaks(const char* b, const char* e);
// The first CR or LF in [b, e), or e.
const char* find_break(const char* b, const char* e);
// The first occurrence of needle (m >= 1 bytes) in [b, e), or null.
const char* find_bytes(const char* b, const char* e, const char* needle, std::size_t m);
}  // namespace detail

}  // namespace ov::strings
