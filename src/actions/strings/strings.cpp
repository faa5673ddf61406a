// The "Strings" actions. None of them writes a failure report; only the line searches
// return false (no line matched), and only they end in an unhandled failure (a source file
// that exists but cannot be read).
#include <algorithm>
#include <string>
#include <vector>

#include "actions/strings/line_search.h"
#include "actions/strings/string_rules.h"
#include "frame/call.h"
#include "frame/paths.h"
#include "frame/random.h"
#include "frame/sys.h"
#include "frame/text.h"

namespace ov {

using strings::slice;

bool ovStartsStr(Call& c) {
    c.set_bool(2, strings::starts_with(c.arg(0), c.arg(1)));
    return true;
}

bool ovEndsStr(Call& c) {
    c.set_bool(2, strings::ends_with(c.arg(0), c.arg(1)));
    return true;
}

// Any quote parameter other than a single byte leaves the text as it is.
bool ovQuotedStr(Call& c) {
    std::string_view q = c.arg(1);
    if (q.size() != 1)
        c.set(2, c.arg(0));
    else
        c.set(2, strings::quote_text(c.arg(0), q[0]));
    return true;
}

bool ovDequotedStr(Call& c) {
    std::string_view q = c.arg(1);
    if (q.size() != 1)
        c.set(2, c.arg(0));
    else
        c.set(2, strings::dequote_text(c.arg(0), q[0]));
    return true;
}

// A result too large for a text, or for memory, ends the action before anything is written.
bool ovDupeStr(Call& c) {
    c.set(2, strings::repeated(c.arg(0), read_int(c.arg(1), 0)));
    return true;
}

bool ovReverseStr(Call& c) {
    c.set(1, strings::reversed(c.arg(0)));
    return true;
}

namespace {
std::int32_t length_of(std::string_view t) { return static_cast<std::int32_t>(t.size()); }
}  // namespace

bool ovLeftStr(Call& c) {
    std::string_view t = c.arg(0);
    std::int64_t count = read_int(c.arg(1), length_of(t));
    c.set(2, slice(t, 1, count));
    return true;
}

bool ovRightStr(Call& c) {
    std::string_view t = c.arg(0);
    std::int64_t count = read_int(c.arg(1), length_of(t));
    c.set(2, slice(t, static_cast<std::int64_t>(t.size()) - count + 1, count));
    return true;
}

bool ovMidStr(Call& c) {
    std::string_view t = c.arg(0);
    c.set(3, slice(t, read_int(c.arg(1), 0), read_int(c.arg(2), length_of(t))));
    return true;
}

bool ovTrimStr(Call& c) {
    c.set(1, trim(c.arg(0)));
    return true;
}

bool ovTrimLeftStr(Call& c) {
    c.set(1, trim_left(c.arg(0)));
    return true;
}

bool ovTrimRightStr(Call& c) {
    c.set(1, trim_right(c.arg(0)));
    return true;
}

bool ovGUIDStr(Call& c) {
    c.set(0, guid_text());
    return true;
}

// Every call draws from the shared generator, a list of one piece included.
bool ovRandomFromStr(Call& c) {
    auto pieces = split("|", c.arg(0));
    c.set(1, pieces[random_pick(static_cast<std::uint32_t>(pieces.size()))]);
    return true;
}

// Only the exact words True and Checked select the first text.
bool ovIfThenStr(Call& c) {
    std::string_view condition = c.arg(0);
    c.set(3, condition == "True" || condition == "Checked" ? c.arg(1) : c.arg(2));
    return true;
}

bool ovIfAppendStr(Call& c) {
    std::string_view t = c.arg(0), ending = c.arg(1);
    std::string_view tail = t.substr(t.size() - std::min(t.size(), ending.size()));
    if (tail == ending)
        c.set(2, t);
    else
        c.set(2, std::string(t) + std::string(ending));
    return true;
}

bool ovIfPrependStr(Call& c) {
    std::string_view t = c.arg(0), beginning = c.arg(1);
    if (t.substr(0, beginning.size()) == beginning)
        c.set(2, t);
    else
        c.set(2, std::string(beginning) + std::string(t));
    return true;
}

namespace {
// A blank text gives the empty text, whatever the set would keep of it. The letters keep
// only characters of one byte: the second byte of a double-byte character may be a letter's
// byte. The digits and the author's own set are taken byte by byte (no second byte is a digit).
using Keep = std::string (*)(std::string_view, const strings::ByteSet&);
bool extract(Call& c, int result, const strings::ByteSet& set, Keep keep) {
    std::string_view t = c.arg(0);
    c.set(result, is_blank(t) ? std::string() : keep(t, set));
    return true;
}
}  // namespace

bool ovExtractChars(Call& c) { return extract(c, 2, strings::byte_set(c.arg(1)), strings::keep_bytes); }
bool ovExtractAlphas(Call& c) { return extract(c, 1, strings::letters(), strings::keep_single_bytes); }
bool ovExtractNumber(Call& c) { return extract(c, 1, strings::digits(), strings::keep_bytes); }
bool ovExtractAlphaNum(Call& c) {
    return extract(c, 1, strings::letters_and_digits(), strings::keep_single_bytes);
}

namespace {
// Runs search(lines) over the lines of an existing file (read front to back with other
// writers shut out; one that cannot be opened or read throws), or else of the source text.
// The source's length is taken once: a source text may run to many megabytes.
template <class Search>
void search_lines(Call& c, std::string_view source, Search search) {
    const bool case_sensitive = read_bool(c.arg(2));
    if (file_exists(source.data())) {
        sys::FileReader file;
        if (!file.open(source.data())) throw_last_error();
        strings::FileSource text(file);
        strings::LineFinder lines(text, c.arg(1), case_sensitive);
        search(lines);
        return;
    }
    // A short text needs no full-sized window.
    strings::MemorySource text(source);
    strings::LineFinder lines(text, c.arg(1), case_sensitive, std::min<std::size_t>(source.size() + 1, 256 * 1024));
    search(lines);
}
}  // namespace

// A blank source or search text, or an empty file, writes nothing and answers true.
bool ovLineNumber(Call& c) {
    const std::string_view source = c.arg(0);
    if (is_blank(source) || is_blank(c.arg(1))) return true;
    std::uint64_t first = 0, lines = 0;
    search_lines(c, source, [&](strings::LineFinder& f) {
        if (!(first = f.next())) lines = f.line_count();
    });
    if (first) {
        c.set_int(3, static_cast<std::int64_t>(first));
        return true;
    }
    if (lines == 0) return true;
    c.set(3, "False");
    return false;
}

// Answers whether the last line matched (true for a text without lines). The source is
// searched to its end before the first number is written.
bool ovLineNumberEx(Call& c) {
    c.set(4, "0");
    const std::string_view source = c.arg(0);
    if (is_blank(source) || is_blank(c.arg(1))) return true;
    std::vector<std::uint64_t> matches;
    std::uint64_t lines = 0;
    search_lines(c, source, [&](strings::LineFinder& f) {
        while (std::uint64_t line = f.next()) matches.push_back(line);
        lines = f.line_count();
    });
    std::int32_t m = 0;
    for (std::uint64_t line : matches) c.set_indexed(3, m++, decimal(static_cast<std::int64_t>(line)));
    c.set_int(4, m);
    return lines == 0 || (!matches.empty() && matches.back() == lines);
}

}  // namespace ov
