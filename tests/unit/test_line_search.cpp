// The line search behind ovLineNumber and ovLineNumberEx, natively: the line list, both
// case modes, double-byte characters, the byte-level helpers against plain references,
// and the two actions on texts and files through dispatch.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "code_pages.h"
#include "actions/strings/line_search.h"
#include "fake_host.h"
#include "sys.h"

using namespace ov;
using namespace ov::strings;

namespace {
// Windows of one byte and more: lines and CR LF pairs that straddle two reads.
const std::size_t kWindows[] = {1, 2, 3, 5, 16, 256 * 1024};

struct Found {
    std::vector<std::uint64_t> lines;
    std::uint64_t count;
};
Found search(std::string_view text, std::string_view needle, bool cs, std::size_t window) {
    MemorySource source(text);
    LineFinder f(source, needle, cs, window);
    Found found;
    while (auto n = f.next()) found.lines.push_back(n);
    found.count = f.line_count();
    EXPECT_EQ(f.next(), 0u);  // stays at the end
    EXPECT_EQ(f.line_count(), found.count);
    return found;
}

// The matching lines, the same whatever the window size.
std::vector<std::uint64_t> all_matches(std::string_view text, std::string_view needle, bool cs) {
    Found first = search(text, needle, cs, kWindows[0]);
    for (std::size_t w : kWindows) {
        SCOPED_TRACE(testing::Message() << "window " << w);
        Found f = search(text, needle, cs, w);
        EXPECT_EQ(f.lines, first.lines);
        EXPECT_EQ(f.count, first.count);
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
    const char alphabet[] = "ab\r\n";
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::string s(gen() % 300, ' ');
        for (char& c : s) c = alphabet[gen() % 4];
        std::uint64_t want = 0;
        for (std::size_t i = 0; i < s.size(); ++i)
            want += s[i] == '\n' || (s[i] == '\r' && !(i + 1 < s.size() && s[i + 1] == '\n'));
        EXPECT_EQ(detail::count_breaks(s.data(), s.data() + s.size()), want);
        EXPECT_EQ(detail::find_break(s.data(), s.data() + s.size()) - s.data(),
                  static_cast<std::ptrdiff_t>(std::min(s.find_first_of("\r\n"), s.size())));
        std::string needle(1 + gen() % 4, ' ');
        for (char& c : needle) c = alphabet[gen() % 2];
        const char* hit = detail::find_bytes(s.data(), s.data() + s.size(), needle.data(), needle.size());
        std::size_t at = s.find(needle);
        EXPECT_EQ(hit ? static_cast<std::size_t>(hit - s.data()) : std::string::npos, at) << needle;
    }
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
    EXPECT_TRUE(h.run(22, {lines, "beta", "0", "R"}));
    EXPECT_EQ(h.var("R"), "2");
    h.writes.clear();
    EXPECT_FALSE(h.run(22, {lines, "beta", "1", "R"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"R", "False"}}));
    h.writes.clear();
    // Blank source or search text: nothing written, true.
    EXPECT_TRUE(h.run(22, {" \r\n", "beta", "0", "R"}));
    EXPECT_TRUE(h.run(22, {lines, " \t", "0", "R"}));
    EXPECT_TRUE(h.writes.empty());

    EXPECT_FALSE(h.run(23, {"a\nb\na\nc", "a", "1", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"L0", "1"}, {"L1", "3"}, {"N", "2"}}));
    h.writes.clear();
    EXPECT_TRUE(h.run(23, {"a\nb\na\n", "A", "0", "L", "N"}));  // the last line matches
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"L0", "1"}, {"L1", "3"}, {"N", "2"}}));
    h.writes.clear();
    EXPECT_FALSE(h.run(23, {"a\nb\n\n", "a", "1", "L", "N"}));  // the last line is empty
    h.writes.clear();
    EXPECT_TRUE(h.run(23, {"", "a", "1", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}}));
}

TEST(LineNumberActions, OnFiles) {
    unit::FakeHost h;
    std::string path = temp_file("ov_lines.txt", "one\ntwo\r\nthree two\n");
    EXPECT_TRUE(h.run(22, {path, "TWO", "0", "R"}));
    EXPECT_EQ(h.var("R"), "2");
    h.writes.clear();
    EXPECT_TRUE(h.run(23, {path, "two", "1", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"L0", "2"}, {"L1", "3"}, {"N", "2"}}));
    // The path itself is not searched when the file exists.
    EXPECT_FALSE(h.run(22, {path, "ov_lines", "0", "R"}));

    // An existing empty file: nothing written, true; the count is written twice.
    std::string empty = temp_file("ov_empty.txt", "");
    h.writes.clear();
    EXPECT_TRUE(h.run(22, {empty, "x", "0", "R"}));
    EXPECT_TRUE(h.writes.empty());
    EXPECT_TRUE(h.run(23, {empty, "x", "0", "L", "N"}));
    EXPECT_EQ(h.writes, (decltype(h.writes){{"N", "0"}, {"N", "0"}}));
    std::remove(path.c_str());
    std::remove(empty.c_str());
}
