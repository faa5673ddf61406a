// The line search behind ovLineNumber and ovLineNumberEx, natively: the line list, both
// case modes, double-byte characters, the byte loops at every level against plain references,
// and the two actions on texts and files through dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <array>
#include <random>
#include <stdexcept>

#include "code_pages.h"
#include "actions/strings/line_kernels.h"
#include "actions/strings/line_plan.h"
#include "actions/strings/line_search.h"
#include "fake_host.h"
#include "sys.h"
#include "upper_tables.h"

using namespace ov;
using namespace ov::strings;

namespace {
// Windows of one byte and more: lines and CR LF pairs that straddle two reads.
const std::size_t kWindows[] = {1, 2, 3, 5, 16, 256 * 1024};

struct Found {
    std::vector<std::uint64_t> lines;
    std::uint64_t count;
};
// A text that is only read, never lent, as a file is where it cannot be mapped.
class ReadOnlySource : public TextSource {
public:
    explicit ReadOnlySource(std::string_view text) : text_(text) {}
    std::size_t read(char* buffer, std::size_t size) override { return text_.read(buffer, size); }

private:
    MemorySource text_;
};

// A text lent in spans of at most `span` bytes, each from where the finder asks (a mapped
// file's views start a little before).
class SpanSource : public TextSource {
public:
    SpanSource(std::string_view text, std::size_t span) : text_(text), span_(span), reader_(text) {}
    // The modes that change or gather the text read it.
    std::size_t read(char* buffer, std::size_t size) override { return reader_.read(buffer, size); }
    bool lends() const override { return true; }
    Lent lend(std::uint64_t from, std::size_t want) noexcept override {
        ++lent;
        Lent l;
        l.start = from > 3 ? from - 3 : 0;
        const std::size_t end = std::min<std::size_t>(text_.size(), std::max<std::size_t>(from + want, l.start + span_));
        l.data = text_.data() + l.start;
        l.size = end - l.start;
        l.last = end == text_.size();
        return l;
    }
    int lent = 0;

private:
    std::string_view text_;
    std::size_t span_;
    MemorySource reader_;
};

Found run(TextSource& source, std::string_view needle, bool cs, std::size_t window, const Strategy& strategy) {
    LineFinder f(source, needle, cs, window, strategy);
    Found found;
    while (auto n = f.next()) found.lines.push_back(n);
    found.count = f.line_count();
    EXPECT_EQ(f.next(), 0u);  // stays at the end
    EXPECT_EQ(f.line_count(), found.count);
    return found;
}

// The text lent whole, lent in spans of the window's size, and read: the same answers.
Found search(std::string_view text, std::string_view needle, bool cs, std::size_t window,
             const Strategy& strategy = {}) {
    MemorySource lent(text);
    const Found found = run(lent, needle, cs, window, strategy);
    ReadOnlySource read(text);
    const Found by_reading = run(read, needle, cs, window, strategy);
    EXPECT_EQ(by_reading.lines, found.lines) << "read";
    EXPECT_EQ(by_reading.count, found.count) << "read";
    SpanSource spans(text, window);
    const Found in_spans = run(spans, needle, cs, window, strategy);
    EXPECT_EQ(in_spans.lines, found.lines) << "in spans";
    EXPECT_EQ(in_spans.count, found.count) << "in spans";
    return found;
}

// Every vector level this machine has, the plain loops first.
std::vector<detail::Isa> levels() {
    std::vector<detail::Isa> all;
    for (auto level : {detail::Isa::plain, detail::Isa::sse2, detail::Isa::avx2})
        if (level <= detail::best_isa()) all.push_back(level);
    return all;
}

// The matching lines, the same whatever the window size and the vector level; table: the
// upper-casing to use instead of the system's.
std::vector<std::uint64_t> all_matches(std::string_view text, std::string_view needle, bool cs,
                                       const std::array<char, 256>* table = nullptr) {
    Found first = search(text, needle, cs, kWindows[0], Strategy{detail::Isa::plain, table});
    for (auto level : levels()) {
        for (std::size_t w : kWindows) {
            SCOPED_TRACE(testing::Message() << "window " << w << ", vector level " << static_cast<int>(level));
            Found f = search(text, needle, cs, w, Strategy{level, table});
            EXPECT_EQ(f.lines, first.lines);
            EXPECT_EQ(f.count, first.count);
        }
    }
    return first.lines;
}


using Lines = std::vector<std::uint64_t>;
}  // namespace

TEST(LineList, BreaksAndCounts) {
    struct Row {
        std::string text;
        std::uint64_t lines;
        Lines with_x;
    } rows[] = {
        {"", 0, {}},
        {"x", 1, {1}},
        {"x\r\n", 1, {1}},         // a break at the very end adds no line
        {"x\n\n", 2, {1}},         // ...only one
        {"\n", 1, {}},
        {"\r\n\r\n", 2, {}},
        {"a\rx\nb\r\nx", 4, {2, 4}},  // lone CR, lone LF, CR LF
        {"a\n\rx", 3, {3}},        // LF then a lone CR: an empty line between
        {"x\r\r\nx\n\rx", 5, {1, 3, 5}},
        {std::string("x\nab\0x\nx", 8), 2, {1}},  // a zero byte ends the text
        {std::string("\0x", 2), 0, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.text));
        for (std::size_t w : kWindows) {
            SCOPED_TRACE(testing::Message() << "window " << w);
            Found f = search(r.text, "x", true, w);
            EXPECT_EQ(f.lines, r.with_x);
            EXPECT_EQ(f.count, r.lines);
            // A search text no line can hold still counts the lines.
            EXPECT_EQ(search(r.text, "x\n", true, w).count, r.lines);
            EXPECT_EQ(search(r.text, "y", false, w).count, r.lines);
        }
    }
}

TEST(LineSearch, CaseModesAndMatches) {
    const std::string text = "alpha\r\nBeta\r\ngamma\nbetabeta\n";
    EXPECT_EQ(all_matches(text, "beta", true), (Lines{4}));
    EXPECT_EQ(all_matches(text, "beta", false), (Lines{2, 4}));  // one entry per line
    EXPECT_EQ(all_matches(text, "BETA", false), (Lines{2, 4}));
    EXPECT_EQ(all_matches(text, "a", true), (Lines{1, 2, 3, 4}));
    EXPECT_EQ(all_matches(text, "alpha\r\nBeta", true), Lines{});  // no line holds a break
    EXPECT_EQ(all_matches(text, "a\n", true), Lines{});
    EXPECT_EQ(all_matches(text, "gammas", true), Lines{});
    EXPECT_EQ(all_matches("ab", "abc", true), Lines{});
    EXPECT_EQ(all_matches("x\nabc", "abc", true), (Lines{2}));
}

TEST(LineSearch, NeverStartsOnASecondByte) {
    const std::string hyo = "\x95\x5c";  // its trail byte is a backslash
    const std::string text = hyo + "\n" + "a\\" + "\n" + hyo + "\\\n" + "\x83\x5c" "\x5c\n" "\x95";
    EXPECT_EQ(all_matches(text, "\\", true), (Lines{1, 2, 3, 4}));
    unit::DoubleByteCodePage cp;
    EXPECT_EQ(all_matches(text, "\\", true), (Lines{2, 3, 4}));
    EXPECT_EQ(all_matches(text, "\\", false), (Lines{2, 3, 4}));  // line by line when ignoring case
    EXPECT_EQ(all_matches(text, "\x5c\x95", true), Lines{});      // across two characters only
    EXPECT_EQ(all_matches("a" + hyo, hyo, true), (Lines{1}));
    // A lead byte closing a line stands alone and does not swallow the break.
    EXPECT_EQ(all_matches("a\x95\n\\", "\\", true), (Lines{2}));
    EXPECT_EQ(all_matches("a\x95\n\\", "\\", false), (Lines{2}));
    // Many candidates on one long line, every one a second byte.
    std::string line;
    for (int i = 0; i < 1000; ++i) line += hyo;
    EXPECT_EQ(all_matches(line + "\n" + line + "\\", "\\", true), (Lines{2}));
}

TEST(LineSearch, ByteHelpersAgreeWithPlainLoops) {
    std::mt19937 gen(7);
    const char alphabet[] = "ab\r\n\0";
    for (auto level : levels()) {
        for (int round = 0; round < 300; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", vector level " << static_cast<int>(level));
            std::string s(gen() % 300, ' ');
            for (char& c : s) c = alphabet[gen() % (round % 2 ? 5 : 4)];
            std::uint64_t want = 0;
            for (std::size_t i = 0; i < s.size(); ++i)
                want += s[i] == '\n' || (s[i] == '\r' && !(i + 1 < s.size() && s[i + 1] == '\n'));
            const char *b = s.data(), *e = b + s.size();
            EXPECT_EQ(detail::count_breaks(b, e, level), want);
            EXPECT_EQ(detail::find_break(b, e, level) - b,
                      static_cast<std::ptrdiff_t>(std::min(s.find_first_of("\r\n"), s.size())));
            const std::size_t zero = std::min(s.find('\0'), s.size());
            EXPECT_EQ(detail::find_zero(b, e, level) - b, static_cast<std::ptrdiff_t>(zero));
            const char* found = nullptr;
            EXPECT_EQ(detail::count_breaks_to_zero(b, e, &found, level), detail::count_breaks(b, b + zero, level));
            EXPECT_EQ(found - b, static_cast<std::ptrdiff_t>(zero));
            EXPECT_EQ(detail::find_break_or_zero(b, e, level) - b,
                      static_cast<std::ptrdiff_t>(std::min(s.find_first_of(std::string("\r\n\0", 3)), s.size())));
            std::string needle(1 + gen() % 4, ' ');
            for (char& c : needle) c = alphabet[gen() % 2];
            const char* hit = detail::find_bytes(b, e, needle.data(), needle.size(), level);
            std::size_t at = s.find(needle);
            EXPECT_EQ(hit ? static_cast<std::size_t>(hit - b) : std::string::npos, at) << needle;
        }
    }
}

namespace {
using Table = ovtest::UpperTable;
using ovtest::ascii_upper_table;
Table with(Table t, std::initializer_list<std::pair<int, int>> maps) {
    for (auto [from, to] : maps) t[static_cast<std::size_t>(from)] = static_cast<char>(to);
    return t;
}
}  // namespace

// Ignoring case, the filter tests each text byte against every byte the table upper-cases to
// the needle's: pairs 0x20 apart, pairs that are not, three bytes, bytes beyond ASCII. Where
// too many bytes become one, or a byte becomes a line break, the text is upper-cased whole;
// either way the lines are those of the upper-cased text, as the system would make them.
TEST(LineSearch, IgnoringCaseFollowsAnyTable) {
    Table latin = ascii_upper_table();
    for (int c = 0xE0; c < 0xFF; ++c) latin[static_cast<std::size_t>(c)] = static_cast<char>(c - 0x20);
    latin = with(latin, {{0xFF, 0x9F}, {0x9A, 0x8A}, {0xB5, 'M'}, {0x80, 'K'}});
    const Table crowded = with(latin, {{0xC0, 'A'}, {0xC1, 'A'}, {0xE0, 'A'}, {0xE1, 'A'}});
    const Table breaking = with(ascii_upper_table(), {{0x85, '\n'}});
    const Table zeroing = with(latin, {{0x81, 0}});
    struct Row {
        const char* name;
        const Table* table;
        std::string text, needle;
        Lines want;
        std::uint64_t lines;
    } rows[] = {
        {"e acute, 0x20 apart", &latin, "caf\xe9\nCAF\xc9\ncafe", "Caf\xe9", {1, 2}, 3},
        {"y diaeresis, 0x60 apart", &latin, "\xff\n\x9f\nY\n\xdf", "\xff", {1, 2}, 4},
        {"0x8A and 0x9A, not 0xAA", &latin, "\x9a\n\x8a\n\xaa", "\x8a", {1, 2}, 3},
        {"three bytes become M", &latin, "\xb5m\nMM\nmM\nM\xb5x\nN\xb5", "mm", {1, 2, 3, 4}, 5},
        {"a byte beyond ASCII becomes K", &latin, "\x80k\nkK\nKx", "\x80\x80", {1, 2}, 3},
        {"@ and ` are no pair", &latin, "@\n`\n@`", "@", {1, 3}, 3},
        {"six bytes become A", &crowded, "\xc0\xe1\nAa\nab", "aa", {1, 2}, 3},
        {"the filter on the other bytes", &crowded, "x\xc0" "b\nxab\nXAC", "XAB", {1, 2}, 3},
        {"a byte that becomes a break", &breaking, "ab\x85" "cd\r\nabcd", "ABCD", {3}, 3},
        {"...also when nothing can match", &breaking, "ab\x85" "cd\r\nabcd", "x\n", {}, 3},
        // A zero byte the table makes ends nothing; one in the text still ends it.
        {"a byte that becomes a zero byte", &zeroing, std::string("a\x81" "b\nc a\0b", 9), "a\x81" "b", {1}, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(all_matches(r.text, r.needle, false, r.table), r.want);
        EXPECT_EQ(search(r.text, r.needle, false, 3, {detail::best_isa(), r.table}).count, r.lines);
    }
    // With letter case significant the table plays no part.
    EXPECT_EQ(all_matches("ab\x85" "cd\r\nabcd", "abcd", true, &breaking), (Lines{2}));
}

// Windows shorter than the needle, partial matches at every window's end, and a needle whose
// first and last bytes are the text's commonest.
TEST(LineSearch, MatchesAcrossWindows) {
    const std::string needle = "e quokka-zebra-quokka-zebra-quokka e";
    std::string text;
    for (int i = 0; i < 40; ++i) text += "the e quokka-zebra-quokka-zebra-quokk e sea\r\n";
    text += "ee " + needle + " ee\r\nabcabcabd\rabcab\nd";
    EXPECT_EQ(all_matches(text, needle, true), (Lines{41}));
    EXPECT_EQ(all_matches(text, "E QUOKKA-ZEBRA-QUOKKA-ZEBRA-QUOKKA E", false), (Lines{41}));
    EXPECT_EQ(all_matches(text, "abcabd", true), (Lines{42}));
    EXPECT_EQ(all_matches(text, "ABCABD", false), (Lines{42}));
    EXPECT_EQ(all_matches(text, "ee", false), (Lines{41}));
    EXPECT_EQ(all_matches(text, "e", true).size(), 41u);
}

// A run of lead bytes may span windows: whether the byte after it starts a character
// depends on where the run began.
TEST(LineSearch, DoubleByteRunsAcrossWindows) {
    unit::DoubleByteCodePage cp;
    std::string text;
    Lines want;
    for (int run = 0; run < 12; ++run) {
        text += "a" + std::string(static_cast<std::size_t>(run), '\x95') + "\\b\n";
        if (run % 2 == 0) want.push_back(static_cast<std::uint64_t>(run) + 1);
    }
    text += std::string(7, '\x95') + "\n\\";  // a break ends a run: the next line starts afresh
    want.push_back(14);
    EXPECT_EQ(all_matches(text, "\\", true), want);
    EXPECT_EQ(all_matches(text, "\\B", false), Lines(want.begin(), want.end() - 1));
    EXPECT_EQ(all_matches(text, "\x95\\", true), (Lines{2, 4, 6, 8, 10, 12}));
}

TEST(LineSearch, LongTextWithTheMatchAtTheEnd) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += i % 3 ? "some line of text\r\n" : "another one\n";
    text += "the Needle is here";
    for (std::size_t w : {std::size_t{4096}, std::size_t{256 * 1024}}) {
        MemorySource source(text);
        LineFinder f(source, "needle", false, w);
        EXPECT_EQ(f.next(), 100001u);
        EXPECT_EQ(f.next(), 0u);
        EXPECT_EQ(f.line_count(), 100001u);
    }
    EXPECT_EQ(search(text, "needle", true, 256 * 1024).lines, Lines{});
    // One line longer than the window.
    std::string longline(100000, 'a');
    EXPECT_EQ(all_matches("x\n" + longline + "b\n" + longline, "ab", true), (Lines{2}));
}

// Every read goes to a page boundary, whatever the needle carries from window to window: the
// system copies a file's pages to a destination a few bytes past one much more slowly.
TEST(LineSearch, ReadsGoToAPageBoundary) {
    class Recorder : public TextSource {
    public:
        explicit Recorder(std::string_view text) : text_(text) {}
        std::size_t read(char* buffer, std::size_t size) override {
            if (reinterpret_cast<std::uintptr_t>(buffer) % 4096 != 0) ++misplaced;
            ++reads;
            return text_.read(buffer, size);
        }
        int reads = 0, misplaced = 0;

    private:
        MemorySource text_;
    };
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "a line of text\r\n";
    text += "the needle here";
    for (const std::string& needle : {std::string("n"), std::string("the needle"), std::string(100, 'q'), std::string("needle\n")}) {
        for (bool cs : {true, false}) {
            for (std::size_t w : {std::size_t{4096}, std::size_t{10000}}) {
                SCOPED_TRACE(testing::Message() << needle.size() << " bytes, window " << w);
                Recorder source(text);
                LineFinder f(source, needle, cs, w);
                while (f.next()) {
                }
                EXPECT_GT(source.reads, 4);
                EXPECT_EQ(source.misplaced, 0);
            }
        }
    }
}

// Long quiet stretches, passed over a block at a time with their breaks counted on the way,
// broken by sparse events at every offset of a block: breaks of each kind (a CR LF split at a
// block's edge), near misses, matches and a zero byte. Every level and window agrees with
// the plain loops and with a plain count.
TEST(LineSearch, QuietStretchesAgreeWithThePlainLoops) {
    std::mt19937 gen(11);
    const char* events[] = {"\r\n", "\n", "\r", "zebr", "Zebra", "zebra", "ZEBRA", "\r\r\n"};
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::string text;
        const std::size_t size = 200 + gen() % 6000;
        while (text.size() < size) {
            text.append(gen() % 150, round % 3 ? 'x' : 'Q');
            text += events[gen() % (round % 4 ? 5 : 8)];
        }
        if (round % 5 == 0) text.insert(gen() % text.size(), 1, '\0');
        const std::size_t zero = std::min(text.find('\0'), text.size());
        std::uint64_t want_lines = 0;
        Lines want_cs, want_ci;
        for (std::size_t at = 0; at < zero;) {
            const std::size_t br = std::min(text.find_first_of(std::string("\r\n\0", 3), at), zero);
            const std::string line = text.substr(at, br - at);
            ++want_lines;
            if (line.find("zebra") != std::string::npos) want_cs.push_back(want_lines);
            std::string upper = line;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper.find("ZEBRA") != std::string::npos) want_ci.push_back(want_lines);
            if (br == zero) break;
            at = br + (text[br] == '\r' && br + 1 < zero && text[br + 1] == '\n' ? 2 : 1);
            if (at == zero) break;
        }
        for (auto level : levels()) {
            for (std::size_t w : {std::size_t{64}, std::size_t{97}, std::size_t{4096}, std::size_t{256 * 1024}}) {
                SCOPED_TRACE(testing::Message() << "window " << w << ", vector level " << static_cast<int>(level));
                const Found cs = search(text, "zebra", true, w, {level}), ci = search(text, "zEbRa", false, w, {level});
                EXPECT_EQ(cs.lines, want_cs);
                EXPECT_EQ(ci.lines, want_ci);
                EXPECT_EQ(cs.count, want_lines);
                EXPECT_EQ(ci.count, want_lines);
            }
        }
    }
}

// A zero byte just where a pass over quiet text begins, before the first place it tests for
// the needle's rarer byte (here the Q, three bytes into the needle).
TEST(LineSearch, AZeroByteWhereAQuietPassBegins) {
    for (std::size_t zero = 0; zero < 8; ++zero) {
        SCOPED_TRACE(zero);
        std::string text(300, 'a');
        text[zero] = '\0';
        text += "\nxyzQ\n";
        EXPECT_EQ(all_matches(text, "xyzQ", true), Lines{});
        for (auto level : levels()) EXPECT_EQ(search(text, "xyzQ", true, 256 * 1024, {level}).count, zero ? 1u : 0u);
    }
}

// A zero byte deep in a long text ends it, wherever it falls: in a line already matched, in
// a line still searched, right after a CR; the lines after it are no lines.
TEST(LineSearch, AZeroByteFarIntoTheText) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += i % 7 ? "some words here\r\n" : "a Needle line\n";
    const std::uint64_t lines = 20000;
    struct Row {
        const char* name;
        std::string cut;
        std::uint64_t count;
    } rows[] = {
        {"after a break", "", lines},
        {"inside a line", "half a line", lines + 1},
        {"after a CR", "x\r", lines + 1},
        {"in a matched line", "a Needle and", lines + 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string t = text + r.cut + std::string(1, '\0') + "the Needle after it\n";
        for (auto level : levels()) {
            for (std::size_t w : {std::size_t{4096}, std::size_t{256 * 1024}}) {
                SCOPED_TRACE(testing::Message() << "window " << w << ", vector level " << static_cast<int>(level));
                Found cs = search(t, "Needle", true, w, {level}), ci = search(t, "NEEDLE", false, w, {level});
                const std::uint64_t matched = 2858 + (r.cut.find("Needle") != std::string::npos);
                EXPECT_EQ(cs.lines.size(), matched);
                EXPECT_EQ(ci.lines, cs.lines);
                EXPECT_EQ(cs.count, r.count);
                EXPECT_EQ(ci.count, r.count);
                EXPECT_LE(cs.lines.back(), r.count);
            }
        }
    }
}

namespace {
// Texts of the kinds a search meets, made with gen: words in random letter case in long lines,
// UTF-8 Japanese, Base64, hex dump lines, DNA-like lines, lines of 1 to 5 bytes, one line
// without a break, and a text that changes kind every few KiB (so that a filter chosen from
// its start goes on letting many candidates through).
enum class Kind { caps, japanese, base64, hex, dna, short_lines, one_line, changing };

std::string kind_text(Kind kind, std::size_t size, std::mt19937& gen) {
    static const char* const words[] = {"the", "of", "and", "to", "in", "is", "was", "for", "that", "with", "as",
                                        "on", "by", "at", "from", "his", "her", "an", "which", "people", "world",
                                        "zebra", "quick", "jazz", "box", "quiz", "lazy", "keep"};
    static const char* const kana[] = {"\xe3\x81\xae", "\xe3\x81\xab", "\xe3\x81\xaf", "\xe3\x82\x92", "\xe3\x81\x9f",
                                       "\xe3\x81\x8c", "\xe3\x81\xa7", "\xe3\x81\xa6", "\xe9\x83\xa8", "\xe6\x97\xa5",
                                       "\xe3\x80\x81", "\xe3\x80\x82"};
    static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static const char hexd[] = "0123456789abcdef";
    std::string t;
    std::size_t line_start = 0;
    while (t.size() < size) {
        switch (kind) {
        case Kind::caps: {
            std::string w = words[gen() % std::size(words)];
            for (char& c : w)
                if (gen() % 2) c = static_cast<char>(c - 32);
            t += w;
            t += t.size() - line_start > 1000 + gen() % 3000 ? "\r\n" : " ";
            break;
        }
        case Kind::japanese:
            t += kana[gen() % std::size(kana)];
            if (t.size() - line_start > 100 + gen() % 2000) t += "\r\n";
            break;
        case Kind::base64:
            t += b64[gen() % 64];
            if (t.size() - line_start == 76) t += "\r\n";
            break;
        case Kind::hex: {
            char head[24];
            std::snprintf(head, sizeof head, "%08zx:", t.size() / 50 * 16);
            t += head;
            for (int g = 0; g < 8; ++g) {
                t += ' ';
                for (int d = 0; d < 4; ++d) t += hexd[gen() % 16];
            }
            t += '\n';
            break;
        }
        case Kind::dna:
            t += "ACGT"[gen() % 4];
            if (t.size() - line_start > 60 + gen() % 60) t += '\n';
            break;
        case Kind::short_lines:
            t.append(1 + gen() % 5, static_cast<char>('a' + gen() % 26));
            t += '\n';
            break;
        case Kind::one_line:
            t += words[gen() % std::size(words)];
            t += ' ';
            break;
        case Kind::changing: {
            const Kind parts[] = {Kind::caps, Kind::dna, Kind::japanese, Kind::hex};
            t += kind_text(parts[gen() % 4], 3000 + gen() % 5000, gen);
            break;
        }
        }
        if (!t.empty() && t.back() == '\n') line_start = t.size();
    }
    return t;
}

// The bytes of a text by how often they stand there, commonest first (line breaks left out).
std::string commonest_bytes(const std::string& text) {
    std::array<std::size_t, 256> n{};
    for (unsigned char c : text) ++n[c];
    std::string order;
    for (int c = 1; c < 256; ++c)
        if (n[static_cast<std::size_t>(c)] && c != '\r' && c != '\n') order += static_cast<char>(c);
    std::stable_sort(order.begin(), order.end(), [&](char a, char b) {
        return n[static_cast<unsigned char>(a)] > n[static_cast<unsigned char>(b)];
    });
    return order;
}

// The lines (from 1) that hold the needle, found the plainest way; ignoring case both sides
// are upper-cased as the system does, line by line.
Lines plain_search(const std::string& text, const std::string& needle, bool case_sensitive) {
    Lines found;
    std::string wanted = needle;
    if (!case_sensitive) sys::upper_ansi(wanted.data(), wanted.size());
    std::uint64_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t br = std::min(text.find_first_of("\r\n", at), text.size());
        std::string line = text.substr(at, br - at);
        ++number;
        if (!case_sensitive) sys::upper_ansi(line.data(), line.size());
        if (line.find(wanted) != std::string::npos) found.push_back(number);
        at = br + (br + 1 < text.size() && text[br] == '\r' && text[br + 1] == '\n' ? 2 : 1);
    }
    return found;
}
}  // namespace

// Every kind of text, searched for short, medium and long needles, one made of the text's
// commonest bytes, with copies and near misses put at random places, at window boundaries and
// at the text's very end: every level, window and source agrees with the plainest search. The
// changing text and the small windows drive the filter's choice to be made again and again.
TEST(LineSearch, EveryKindOfTextAgreesWithAPlainSearch) {
    std::mt19937 gen(2027);
    const Kind kinds[] = {Kind::caps, Kind::japanese, Kind::base64, Kind::hex, Kind::dna,
                          Kind::short_lines, Kind::one_line, Kind::changing};
    for (Kind kind : kinds) {
        const std::string base = kind_text(kind, 40000, gen);
        const std::string common = commonest_bytes(base);
        const std::string needles[] = {
            "Q-4",
            "ZEBRA-QUOKKA-42",
            std::string("\xe9\xaf\xa8"),  // a kanji, its first and last bytes those of a common one
            common.substr(0, 2),
            std::string(12, common[0]).replace(3, 1, common.substr(1, 1)),
            [&] {
                std::string n;
                for (std::size_t i = 0; i < 64; ++i) n += common[gen() % std::min<std::size_t>(common.size(), 4)];
                return n;
            }(),
        };
        for (const std::string& needle : needles) {
            std::string text = base;
            auto put = [&](std::size_t at, const std::string& what) {
                if (at + what.size() <= text.size()) text.replace(at, what.size(), what);
            };
            std::string miss = needle;
            miss.back() = miss.back() == 'x' ? 'y' : 'x';
            for (int k = 0; k < 3; ++k) put(gen() % text.size(), k % 2 ? miss : needle);
            for (std::size_t edge : {std::size_t{4096}, std::size_t{8192 + 97}, std::size_t{16384}})
                put(edge - 1 - gen() % needle.size(), needle);
            text += needle;
            for (bool cs : {true, false}) {
                const std::string asked = cs ? needle : [&] {
                    std::string n = needle;
                    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    return n;
                }();
                const Lines want = plain_search(text, asked, cs);
                for (auto level : levels()) {
                    for (std::size_t w : {std::size_t{64}, std::size_t{97}, std::size_t{4096}, std::size_t{256 * 1024}}) {
                        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << ", needle "
                                                        << testing::PrintToString(needle) << (cs ? "" : " any case")
                                                        << ", window " << w << ", level " << static_cast<int>(level));
                        EXPECT_EQ(search(text, asked, cs, w, {level}).lines, want);
                    }
                }
            }
        }
    }
}

namespace {
// The plan for a needle over a text: its bytes counted, the first 16 KiB its stretch.
detail::MatchPlan plan_over(const std::string& text, const std::string& needle, const std::array<char, 256>* table = nullptr) {
    detail::ByteCounts counts{};
    detail::count_bytes(text.data(), text.data() + text.size(), counts);
    detail::MatchPlan plan;
    EXPECT_TRUE(detail::plan_match(needle, table, &counts, std::string_view(text).substr(0, 16384), detail::Isa::avx2, plan));
    return plan;
}
}  // namespace

// The filter keys on the needle's bytes that are rarest in the text at hand, not in ordinary
// text: the '-' and the digits among words of either case (capitals are common there); the
// kana's last bytes rather than the lead bytes they all share; not the first and last bytes of
// a kanji when a common kanji has the same; more offsets where every byte is common.
TEST(LineSearch, TheFilterFitsTheText) {
    std::mt19937 gen(5);
    const std::string caps = kind_text(Kind::caps, 100000, gen);
    auto letter = [](const std::string& needle, std::size_t at) { return std::isalpha(static_cast<unsigned char>(needle[at])) != 0; };
    // Ignoring case the same, through the table.
    const Table table = ascii_upper_table();
    struct Row {
        std::string needle;
        const Table* table;
    } rows[] = {{"ZeBrA-QuOkKa-42", nullptr}, {"TE-7", nullptr}, {"ZEBRA-QUOKKA-42", &table}, {"T-E", nullptr}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.needle);
        const detail::MatchPlan plan = plan_over(caps, r.needle, r.table);
        const std::size_t rare = plan.second_rarer ? plan.second_offset : plan.first_offset;
        const std::size_t other = plan.second_rarer ? plan.first_offset : plan.second_offset;
        EXPECT_FALSE(letter(r.needle, rare));
        if (r.needle != "T-E") {
            EXPECT_FALSE(letter(r.needle, other));
        }
    }

    const std::string japanese = kind_text(Kind::japanese, 100000, gen);
    const std::string kana = "\xe3\x81\xae\xe3\x81\xab\xe3\x81\xaf\xe3\x82\x92\xe3\x81\x9f\xe3\x81\x8c\xe3\x81\xa7";
    const detail::MatchPlan on_kana = plan_over(japanese, kana);
    EXPECT_EQ(on_kana.first_offset % 3, 2u);
    EXPECT_EQ(on_kana.second_offset % 3, 2u);

    // Bu (E9 83 A8) common, ha (E3 81 AF) twice as common: the whale (E9 AF A8) is filtered on
    // its first two bytes or its last two, never on the pair that every bu has too.
    std::string bu;
    for (int i = 0; i < 3000; ++i) bu += i % 3 ? "\xe3\x81\xaf" : "\xe9\x83\xa8";
    const detail::MatchPlan whale = plan_over(bu, "\xe9\xaf\xa8");
    EXPECT_FALSE(whale.first_offset == 0 && whale.second_offset == 2);

    const std::string dna = kind_text(Kind::dna, 100000, gen);
    EXPECT_GE(plan_over(dna, "GATTACACATTAGGCA").extras, 2);
    EXPECT_EQ(plan_over(caps, "ZeBrA-QuOkKa-42").extras, 0);
}

namespace {
std::string temp_file(const std::string& name, const std::string& data) {
    std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << data;
    return path;
}
}  // namespace

TEST(LineNumberActions, OnTexts) {
    unit::FakeHost h;
    const std::string lines = "alpha\r\nBeta\r\ngamma";
    EXPECT_TRUE(h.run("ovLineNumber", {lines, "beta", "0", "R"}));
    EXPECT_EQ(h.var("R"), "2");
    h.writes.clear();
    EXPECT_FALSE(h.run("ovLineNumber", {lines, "beta", "1", "R"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"R", "False"}}));
    h.writes.clear();
    // Blank source or search text: nothing written, true.
    EXPECT_TRUE(h.run("ovLineNumber", {" \r\n", "beta", "0", "R"}));
    EXPECT_TRUE(h.run("ovLineNumber", {lines, " \t", "0", "R"}));
    EXPECT_TRUE(h.writes.empty());

    EXPECT_FALSE(h.run("ovLineNumberEx", {"a\nb\na\nc", "a", "1", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"L0", "1"}, {"L1", "3"}, {"N", "2"}}));
    h.writes.clear();
    EXPECT_TRUE(h.run("ovLineNumberEx", {"a\nb\na\n", "A", "0", "L", "N"}));  // the last line matches
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"L0", "1"}, {"L1", "3"}, {"N", "2"}}));
    h.writes.clear();
    EXPECT_FALSE(h.run("ovLineNumberEx", {"a\nb\n\n", "a", "1", "L", "N"}));  // the last line is empty
    h.writes.clear();
    EXPECT_TRUE(h.run("ovLineNumberEx", {"", "a", "1", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}}));
}

TEST(LineNumberActions, OnFiles) {
    unit::FakeHost h;
    std::string path = temp_file("ov_lines.txt", "one\ntwo\r\nthree two\n");
    EXPECT_TRUE(h.run("ovLineNumber", {path, "TWO", "0", "R"}));
    EXPECT_EQ(h.var("R"), "2");
    h.writes.clear();
    EXPECT_TRUE(h.run("ovLineNumberEx", {path, "two", "1", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"L0", "2"}, {"L1", "3"}, {"N", "2"}}));
    // The path itself is not searched when the file exists.
    EXPECT_FALSE(h.run("ovLineNumber", {path, "ov_lines", "0", "R"}));

    // An existing empty file: nothing written, true; the count is written twice.
    std::string empty = temp_file("ov_empty.txt", "");
    h.writes.clear();
    EXPECT_TRUE(h.run("ovLineNumber", {empty, "x", "0", "R"}));
    EXPECT_TRUE(h.writes.empty());
    EXPECT_TRUE(h.run("ovLineNumberEx", {empty, "x", "0", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"N", "0"}}));
    std::remove(path.c_str());
    std::remove(empty.c_str());
}

