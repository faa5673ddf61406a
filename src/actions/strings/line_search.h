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
// window is searched as it comes: only the few bytes a match could still need are carried
// into the next one, so a line may span any number of windows; fresh bytes are read to a page
// boundary. Line breaks are counted only up to a match, and the locale is asked only where
// the bytes already match. Candidates are found a vector at a time by the two needle bytes
// least likely to occur in the text; where the processor has AVX2, text is passed over in one
// pass that counts its breaks on the way and checks the candidates it meets, block by block
// where few blocks hold the rarer of the two bytes or a control byte, without that question
// where most do. Which needle bytes the filter looks at is chosen from the text itself: the
// bytes of the first window are counted and the needle's rarest there are taken, the second
// the one that a stretch of the text shows passing fewest starts with the first, with up to
// four more where even those two let many through (a text of few distinct bytes); when the
// filter goes on letting many candidates through, the choice is made again from the bytes at
// hand. Under a single-byte code page the upper-casing is a byte table taken from the
// system once per search, folded into that filter (a text byte is tested against every byte
// that upper-cases to the needle's), so only candidates are upper-cased. Under a multi-byte
// code page each line is upper-cased by the system on its own.
//
// This file holds the finder and the sources it reads; the byte loops it runs are in
// line_kernels.h, and the choice of the filter's bytes in line_plan.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "actions/strings/line_kernels.h"

namespace ov::sys {
class FileReader;
}

namespace ov::strings {

// Where the text comes from: read() fills up to size bytes and answers how many, 0 at the end.
// A source whose bytes already lie in memory (a text) may lend them in place instead, so that
// they are searched where they are, never copied.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual std::size_t read(char* buffer, std::size_t size) = 0;

    struct Lent {
        const char* data = nullptr;  // the text's byte at `start`
        std::size_t size = 0;
        std::uint64_t start = 0;  // at or before the offset asked for
        bool last = false;        // the span runs to the text's end
    };
    // Whether lend() works; a source is read one way or the other, never both.
    virtual bool lends() const { return false; }
    // The bytes from `from` on: a span that starts at or before it and holds at least `want`
    // bytes past it, or else runs to the end (last). Valid until the next call.
    virtual Lent lend(std::uint64_t from, std::size_t want) noexcept;
};

// A text in memory, lent whole.
class MemorySource : public TextSource {
public:
    explicit MemorySource(std::string_view text) : text_(text), rest_(text) {}
    std::size_t read(char* buffer, std::size_t size) override;
    bool lends() const override { return true; }
    Lent lend(std::uint64_t from, std::size_t want) noexcept override;

private:
    std::string_view text_, rest_;
};

// An open file, read a window at a time.
class FileSource : public TextSource {
public:
    explicit FileSource(sys::FileReader& file) : file_(file) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    sys::FileReader& file_;
};

// How a search is carried out. The actions take the defaults: the best vector instructions
// the processor has and the system's own upper-casing. Tests and benchmarks name a lower
// level, or a table for a code page the machine does not have, to reach every path.
struct Strategy {
    detail::Isa isa = detail::best_isa();  // capped at best_isa()
    // Under a single-byte code page: upper-case with this table instead of the system's.
    const std::array<char, 256>* upper_table = nullptr;
};

class LineFinder {
public:
    // The source must outlive the finder, and the strategy's table the constructor.
    // window: bytes read at a time (tests use tiny ones).
    LineFinder(TextSource& source, std::string_view needle, bool case_sensitive, std::size_t window = 256 * 1024,
               const Strategy& strategy = {});

    // The number (from 1) of the next line that contains the needle, 0 when none is left.
    std::uint64_t next();
    // How many lines the text has; call it once next() has answered 0.
    std::uint64_t line_count() const;

private:
    enum class Mode {
        exact,         // byte for byte
        folded,        // through the upper-casing table, inside the filter
        upper_window,  // the window upper-cased with the table as it is read
        line_by_line,  // each line upper-cased by the system (multi-byte code pages)
        count_only,    // no line can hold the needle (empty, or with a line break)
    };
    bool advance();
    bool lend_more(bool start);
    void end_at(std::size_t at);
    std::uint64_t next_in_window();
    std::uint64_t next_line_by_line();
    bool line_holds_needle();
    bool char_start(std::size_t at);
    bool confirmed(const char* at) const;
    void choose_filter();

    TextSource& source_;
    detail::Isa isa_;
    std::string needle_;  // upper-cased when the search ignores case
    Mode mode_ = Mode::exact;
    bool double_byte_ = false;
    bool upper_text_ = false;  // the text is upper-cased as it is read
    bool lazy_zero_ = false;   // zero bytes are looked for as the window is searched
    bool zeros_in_needle_ = false;  // the table made a zero byte of a needle byte
    std::array<char, 256> upper_{};  // the upper-casing table (single-byte code pages)
    detail::MatchPlan plan_;
    // The filter is chosen from the text's bytes at the first window, and again after
    // recheck_ bytes searched with many candidates; each choice that changes nothing doubles
    // the distance to the next.
    bool choose_ = false;
    std::uint64_t scanned_ = 0;  // bytes searched since the filter was chosen
    std::uint64_t recheck_ = 0;
    std::string scratch_;  // a candidate's bytes, upper-cased, for the locale's comparison

    bool lent_ = false;  // the source lends its bytes: the window is a span of them
    std::uint64_t span_start_ = 0;  // where the lent span starts in the text
    std::string buffer_;  // read windows: bytes carried from the window before, then the fresh ones
    char* anchor_ = nullptr;  // where fresh bytes are read to, on a page boundary
    char* end_ = nullptr;     // the buffer's end
    const char* base_ = nullptr;  // the window: buffer_'s bytes or the lent span
    std::size_t window_;  // bytes read at a time
    std::size_t filled_ = 0;
    std::size_t limit_ = 0;  // matches starting before it, and breaks before it, belong here
    bool at_end_ = false;    // the source is exhausted (or met a zero byte)
    bool done_ = false;
    char last_byte_ = '\n';  // the text's last byte so far ('\n' while there is none)
    char before_ = '\n';     // the byte before the window's first

    std::uint64_t breaks_ = 0;  // line breaks before counted_, from the text's start
    std::size_t pos_ = 0;       // where the search goes on, in the window
    std::size_t counted_ = 0;   // breaks are counted up to here, in the window
    bool skip_line_ = false;    // the line at pos_ already matched
    // A position known to start a character or not, at or before every later question.
    std::size_t sync_pos_ = 0;
    bool sync_start_ = true;
    std::string line_;  // the line so far (line-by-line search)
};

}  // namespace ov::strings
