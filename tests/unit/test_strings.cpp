// The string actions' rules natively: quoting, slicing, repetition, reversal, filtering,
// the beginning and ending tests, and the simple actions through dispatch.
#include <gtest/gtest.h>

#include <stdexcept>

#include "code_pages.h"
#include "actions/strings/string_rules.h"
#include "fake_host.h"
#include "sys.h"
#include "text.h"

using namespace ov;
using namespace ov::strings;

namespace {
// "表" in code page 932: a lead byte and a trail byte that is a backslash.
const std::string kHyo = "\x95\x5c";
// The ideographic space: its trail byte is "@".
const std::string kWideSpace = "\x81\x40";
}  // namespace

TEST(Quoting, DoublesTheQuoteCharacter) {
    struct Row {
        const char* text;
        char q;
        const char* want;
    } rows[] = {
        {"ab", '\'', "'ab'"},
        {"it's", '\'', "'it''s'"},
        {"", '"', "\"\""},
        {"''", '\'', "''''''"},
        {"a\"b", '\'', "'a\"b'"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(quote_text(r.text, r.q), r.want);
    }
}

TEST(Quoting, ATrailByteIsNoQuoteUnderADoubleByteCodePage) {
    std::string text = "a@" + kWideSpace + "@";
    EXPECT_EQ(quote_text(text, '@'), "@a@@\x81@@@@@");  // single-byte: every @ doubled
    unit::DoubleByteCodePage cp;
    EXPECT_EQ(quote_text(text, '@'), "@a@@" + kWideSpace + "@@@");
    EXPECT_EQ(quote_text(kWideSpace, '@'), "@" + kWideSpace + "@");
    EXPECT_EQ(quote_text(kHyo, '\\'), "\\" + kHyo + "\\");
    // A lead byte at the very end is a character of its own.
    EXPECT_EQ(quote_text("a\x81", '\x81'), "\x81" "a\x81\x81\x81");
}

TEST(Dequoting, Cases) {
    struct Row {
        const char* text;
        const char* want;
    } rows[] = {
        {"'it''s'", "it's"},
        {"'ab'cd", "ab"},   // what follows the closing quote is dropped
        {"'ab", "'ab"},     // no closing quote
        {"''", ""},
        {"''x", "''x"},     // closed, empty content, not ending in a quote
        {"'ab''", "ab'"},   // no closing quote, ends in a doubled quote
        {"'", ""},          // the lone quote
        {"''''", "'"},
        {"'''", "'"},       // no closing quote after the doubled one, ends with a quote
        {"ab'", "ab'"},     // does not begin with the quote
        {"", ""},
        {" 'a'", " 'a'"},
        {"'a''b'c'", "a'b"},
        {"''''x", "'"},     // a doubled quote, then the closing one; x dropped
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(dequote_text(r.text, '\''), r.want);
    }
}

TEST(Dequoting, TrailBytesAreNoQuotes) {
    unit::DoubleByteCodePage cp;
    // The opening quote must be a character of its own.
    EXPECT_EQ(dequote_text(kWideSpace + "a@", '\x81'), kWideSpace + "a@");
    // Inside: the @ of the wide space neither closes nor doubles.
    EXPECT_EQ(dequote_text("@a" + kWideSpace + "b@", '@'), "a" + kWideSpace + "b");
    // The text "ends with q" only when its last character is q.
    EXPECT_EQ(dequote_text("@a" + kWideSpace, '@'), "@a" + kWideSpace);
    EXPECT_EQ(dequote_text("\\" + kHyo, '\\'), "\\" + kHyo);
    EXPECT_EQ(dequote_text("\\" + kHyo + "\\", '\\'), kHyo);
}

TEST(Reversal, ByCharacters) {
    EXPECT_EQ(reversed("abc"), "cba");
    EXPECT_EQ(reversed(""), "");
    std::string mixed = "a" + kHyo + "b";
    EXPECT_EQ(reversed(mixed), "b\x5c\x95" "a");
    unit::DoubleByteCodePage cp;
    EXPECT_EQ(reversed(mixed), "b" + kHyo + "a");
    EXPECT_EQ(reversed(kHyo + kWideSpace), kWideSpace + kHyo);
    EXPECT_EQ(reversed("x\x95"), "\x95x");  // a lead byte at the end stands alone
}

TEST(Slice, Rules) {
    struct Row {
        std::int64_t start, count;
        const char* want;
    } rows[] = {
        {2, 3, "bcd"}, {0, 2, "ab"}, {0, 3, "abc"}, {-5, 3, "abc"}, {7, 1, ""},   {6, 1, "f"},
        {6, 9, "f"},   {1, 0, ""},   {1, -1, ""},   {3, 100, "cdef"}, {INT32_MIN, INT32_MAX, "abcdef"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.start << "," << r.count);
        EXPECT_EQ(slice("abcdef", r.start, r.count), r.want);
    }
    EXPECT_EQ(slice("", 1, 5), "");
}

TEST(Repetition, CopiesAndLimits) {
    EXPECT_EQ(repeated("ab", 3), "ababab");
    EXPECT_EQ(repeated("ab", 0), "");
    EXPECT_EQ(repeated("ab", -1), "");
    EXPECT_EQ(repeated("", INT32_MAX), "");
    EXPECT_EQ(repeated("xyz", 1000).size(), 3000u);
    EXPECT_EQ(repeated("xyz", 1000).substr(2997), "xyz");
    // 2^31 and more bytes cannot be a text: refused before anything is allocated.
    EXPECT_THROW(repeated("ab", INT32_MAX), std::length_error);
    EXPECT_THROW(repeated(std::string(1 << 16, 'a'), 1 << 15), std::length_error);
}

TEST(Filtering, KeepsBytesOfTheSet) {
    EXPECT_EQ(keep_bytes("a1b2c3", byte_set("123")), "123");
    EXPECT_EQ(keep_bytes("a1b2c3", byte_set("")), "");
    EXPECT_EQ(keep_bytes("aabb", byte_set("bbb")), "bb");
    EXPECT_EQ(keep_bytes("(5) 1-2", digits()), "512");
    EXPECT_EQ(keep_bytes("Zz\xe9\xc9_9", letters()), "Zz");  // accented letters are dropped
    EXPECT_EQ(keep_bytes("Zz\xe9_9!", letters_and_digits()), "Zz9");
}

TEST(BeginningAndEnding, Tests) {
    EXPECT_TRUE(starts_with("HelloWorld", "Hello"));
    EXPECT_FALSE(starts_with("HelloWorld", "hello"));
    EXPECT_TRUE(starts_with("HelloWorld", ""));
    EXPECT_TRUE(starts_with("", ""));
    EXPECT_FALSE(starts_with("He", "Hello"));
    EXPECT_TRUE(ends_with("HelloWorld", "World"));
    EXPECT_FALSE(ends_with("HelloWorld", "world"));
    EXPECT_FALSE(ends_with("HelloWorld", ""));
    EXPECT_FALSE(ends_with("ld", "World"));
    EXPECT_TRUE(ends_with("ld", "ld"));
    EXPECT_TRUE(ends_with(kHyo, "\\"));
    unit::DoubleByteCodePage cp;
    EXPECT_FALSE(ends_with(kHyo, "\\"));  // the backslash is the second byte of a character
    EXPECT_TRUE(ends_with(kHyo + "\\", "\\"));
    EXPECT_TRUE(ends_with("a" + kHyo, kHyo));
}

// The actions themselves, through dispatch, with their readings of number parameters.
TEST(StringActions, ThroughDispatch) {
    struct Row {
        int number;
        std::vector<std::string> params;  // without the result variable
        const char* want;
    } rows[] = {
        {1, {"HelloWorld", "Hello"}, "True"},
        {1, {"HelloWorld", "hello"}, "False"},
        {2, {"HelloWorld", "World"}, "True"},
        {2, {"HelloWorld", ""}, "False"},
        {3, {"it's", "'"}, "'it''s'"},
        {3, {"it's", "''"}, "it's"},  // a quote of two bytes leaves the text
        {3, {"it's", ""}, "it's"},
        {4, {"'it''s'", "'"}, "it's"},
        {4, {"'it''s'", ""}, "'it''s'"},
        {5, {"ab", "3"}, "ababab"},
        {5, {"ab", "-1"}, ""},
        {5, {"ab", "x"}, ""},
        {5, {"ab", "$2"}, "abab"},
        {6, {"abc"}, "cba"},
        {7, {"abcdef", "2"}, "ab"},
        {7, {"abcdef", "10"}, "abcdef"},
        {7, {"abcdef", "0"}, ""},
        {7, {"abcdef", "two"}, "abcdef"},
        {7, {"abcdef", "-2147483648"}, ""},
        {8, {"abcdef", "2"}, "ef"},
        {8, {"abcdef", "0"}, ""},
        {8, {"abcdef", "10"}, "abcdef"},
        {8, {"abcdef", "-1"}, ""},
        {8, {"abcdef", "?"}, "abcdef"},
        {8, {"abcdef", "-2147483648"}, ""},
        {9, {"abcdef", "2", "3"}, "bcd"},
        {9, {"abcdef", "0", "2"}, "ab"},
        {9, {"abcdef", "7", "1"}, ""},
        {9, {"abcdef", "3", "n"}, "cdef"},
        {9, {"abcdef", "n", "n"}, "abcdef"},
        {10, {" \t\r\na b\n "}, "a b"},
        {11, {" \t\r\na b\n "}, "a b\n "},
        {12, {" \t\r\na b\n "}, " \t\r\na b"},
        {15, {"True", "yes", "no"}, "yes"},
        {15, {"Checked", "yes", "no"}, "yes"},
        {15, {"true", "yes", "no"}, "no"},
        {15, {"TRUE", "yes", "no"}, "no"},
        {15, {"1", "yes", "no"}, "no"},
        {15, {"True ", "yes", "no"}, "no"},
        {16, {"file.txt", ".txt"}, "file.txt"},
        {16, {"file.txt", ".TXT"}, "file.txt.TXT"},
        {16, {"file.txt", ""}, "file.txt"},
        {16, {"t", "txt"}, "ttxt"},
        {17, {"www.x", "www."}, "www.x"},
        {17, {"x", "http://"}, "http://x"},
        {17, {"", ""}, ""},
        {18, {"a1b2c3", "123"}, "123"},
        {18, {" \t ", " "}, ""},
        {18, {" a ", " "}, "  "},
        {19, {"(5) ab-C1"}, "abC"},
        {19, {"   "}, ""},
        {20, {"(5) 1-2"}, "512"},
        {21, {"(5) a-Z_"}, "5aZ"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "action " << r.number << " " << testing::PrintToString(r.params));
        unit::FakeHost h;
        auto params = r.params;
        params.push_back("R");
        EXPECT_TRUE(h.run(r.number, params));
        EXPECT_EQ(h.var("R"), r.want);
        EXPECT_EQ(h.writes.size(), 1u);
    }
}

TEST(StringActions, RandomFromStrFollowsTheSharedGenerator) {
    unit::FakeHost h;
    random_seed() = 0;
    std::uint32_t s = 0;
    const char* pieces[] = {"a", "", "c", "d d"};
    for (int i = 0; i < 20; ++i) {
        s = s * 134775813u + 1u;
        auto want = pieces[(std::uint64_t(s) * 4) >> 32];
        EXPECT_TRUE(h.run(14, {"a||c|d d", "R"}));
        EXPECT_EQ(h.var("R"), want);
    }
    // A text without "|" is always itself, and still draws from the generator.
    std::uint32_t before = random_seed();
    EXPECT_TRUE(h.run(14, {"whole", "R"}));
    EXPECT_EQ(h.var("R"), "whole");
    EXPECT_NE(random_seed(), before);
    EXPECT_TRUE(h.run(14, {"", "R"}));
    EXPECT_EQ(h.var("R"), "");
}
