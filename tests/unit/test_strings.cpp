// The string actions' rules natively: quoting, slicing, repetition, reversal, filtering,
// the beginning and ending tests, and the simple actions through dispatch.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "code_pages.h"
#include "actions/strings/string_rules.h"
#include "fake_host.h"
#include "sys.h"
#include "sys_plain.h"
#include "frame/random.h"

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

// Under a double-byte code page a character's second byte may be a letter's byte (40-7E
// and 80-FC follow a lead byte): the letters are taken from characters of one byte only,
// while the digits and an author's own set are still taken byte by byte.
TEST(StringActions, ExtractionUnderDoubleByteCodePages) {
    struct Row {
        int code_page;
        const char* action;
        std::vector<std::string> params;  // without the result variable
        std::string single, dbcs;         // under a single-byte code page, under code_page
    } rows[] = {
        // katakana A (83 41) and full-width A (82 60) between a, b and c
        {932, "ovExtractAlphas", {"a\x83\x41" "b\x82\x60" "c"}, "aAbc", "abc"},
        {932, "ovExtractAlphaNum", {"a\x83\x41" "b\x82\x60" "c"}, "aAbc", "abc"},
        // full-width 0 (82 4F) and 9 (82 58) around a 9
        {932, "ovExtractAlphas", {"\x82\x4f" "9" "\x82\x58"}, "OX", ""},
        {932, "ovExtractAlphaNum", {"\x82\x4f" "9" "\x82\x58"}, "O9X", "9"},
        {932, "ovExtractNumber", {"\x82\x4f" "9" "\x82\x58"}, "9", "9"},
        {932, "ovExtractChars", {"\x82\x4f" "9" "\x82\x58", "OX"}, "OX", "OX"},
        // half-width katakana (A1-DF) are characters of one byte, no letters
        {932, "ovExtractAlphas", {"\xb1x\xdfY"}, "xY", "xY"},
        // a lead byte at the very end is a character of its own
        {932, "ovExtractAlphaNum", {"z1\x82"}, "z1", "z1"},
        // 936: trail bytes 40-7E and 80-FE; 81 41 and B0 7A between a, b and c
        {936, "ovExtractAlphas", {"a\x81\x41" "b\xb0\x7a" "c"}, "aAbzc", "abc"},
        {936, "ovExtractAlphaNum", {"7\xfe\x51" "8\xa3\xe1"}, "7Q8", "78"},
        {936, "ovExtractNumber", {"7\xfe\x51" "8\xa3\xe1"}, "78", "78"},
        {936, "ovExtractChars", {"a\x81\x41", "A"}, "A", "A"},
    };
    for (const auto& r : rows) {
        for (bool dbcs : {false, true}) {
            SCOPED_TRACE(testing::Message() << r.action << " " << testing::PrintToString(r.params) << " code page "
                                            << (dbcs ? r.code_page : 1252));
            std::optional<unit::DoubleByteCodePage> cp;
            if (dbcs) cp.emplace(r.code_page);
            unit::FakeHost h;
            auto params = r.params;
            params.push_back("R");
            EXPECT_TRUE(h.run(r.action, params));
            EXPECT_EQ(h.var("R"), dbcs ? r.dbcs : r.single);
        }
    }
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
        const char* action;
        std::vector<std::string> params;  // without the result variable
        const char* want;
    } rows[] = {
        {"ovStartsStr", {"HelloWorld", "Hello"}, "True"},
        {"ovStartsStr", {"HelloWorld", "hello"}, "False"},
        {"ovEndsStr", {"HelloWorld", "World"}, "True"},
        {"ovEndsStr", {"HelloWorld", ""}, "False"},
        {"ovQuotedStr", {"it's", "'"}, "'it''s'"},
        {"ovQuotedStr", {"it's", "''"}, "it's"},  // a quote of two bytes leaves the text
        {"ovQuotedStr", {"it's", ""}, "it's"},
        {"ovDequotedStr", {"'it''s'", "'"}, "it's"},
        {"ovDequotedStr", {"'it''s'", ""}, "'it''s'"},
        {"ovDupeStr", {"ab", "3"}, "ababab"},
        {"ovDupeStr", {"ab", "-1"}, ""},
        {"ovDupeStr", {"ab", "x"}, ""},
        {"ovDupeStr", {"ab", "$2"}, "abab"},
        {"ovReverseStr", {"abc"}, "cba"},
        {"ovLeftStr", {"abcdef", "2"}, "ab"},
        {"ovLeftStr", {"abcdef", "10"}, "abcdef"},
        {"ovLeftStr", {"abcdef", "0"}, ""},
        {"ovLeftStr", {"abcdef", "two"}, "abcdef"},
        {"ovLeftStr", {"abcdef", "-2147483648"}, ""},
        {"ovRightStr", {"abcdef", "2"}, "ef"},
        {"ovRightStr", {"abcdef", "0"}, ""},
        {"ovRightStr", {"abcdef", "10"}, "abcdef"},
        {"ovRightStr", {"abcdef", "-1"}, ""},
        {"ovRightStr", {"abcdef", "?"}, "abcdef"},
        {"ovRightStr", {"abcdef", "-2147483648"}, ""},
        {"ovMidStr", {"abcdef", "2", "3"}, "bcd"},
        {"ovMidStr", {"abcdef", "0", "2"}, "ab"},
        {"ovMidStr", {"abcdef", "7", "1"}, ""},
        {"ovMidStr", {"abcdef", "3", "n"}, "cdef"},
        {"ovMidStr", {"abcdef", "n", "n"}, "abcdef"},
        {"ovTrimStr", {" \t\r\na b\n "}, "a b"},
        {"ovTrimLeftStr", {" \t\r\na b\n "}, "a b\n "},
        {"ovTrimRightStr", {" \t\r\na b\n "}, " \t\r\na b"},
        {"ovIfThenStr", {"True", "yes", "no"}, "yes"},
        {"ovIfThenStr", {"Checked", "yes", "no"}, "yes"},
        {"ovIfThenStr", {"true", "yes", "no"}, "no"},
        {"ovIfThenStr", {"TRUE", "yes", "no"}, "no"},
        {"ovIfThenStr", {"1", "yes", "no"}, "no"},
        {"ovIfThenStr", {"True ", "yes", "no"}, "no"},
        {"ovIfAppendStr", {"file.txt", ".txt"}, "file.txt"},
        {"ovIfAppendStr", {"file.txt", ".TXT"}, "file.txt.TXT"},
        {"ovIfAppendStr", {"file.txt", ""}, "file.txt"},
        {"ovIfAppendStr", {"t", "txt"}, "ttxt"},
        {"ovIfPrependStr", {"www.x", "www."}, "www.x"},
        {"ovIfPrependStr", {"x", "http://"}, "http://x"},
        {"ovIfPrependStr", {"", ""}, ""},
        {"ovExtractChars", {"a1b2c3", "123"}, "123"},
        {"ovExtractChars", {" \t ", " "}, ""},
        {"ovExtractChars", {" a ", " "}, "  "},
        {"ovExtractAlphas", {"(5) ab-C1"}, "abC"},
        {"ovExtractAlphas", {"   "}, ""},
        {"ovExtractNumber", {"(5) 1-2"}, "512"},
        {"ovExtractAlphaNum", {"(5) a-Z_"}, "5aZ"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.action << " " << testing::PrintToString(r.params));
        unit::FakeHost h;
        auto params = r.params;
        params.push_back("R");
        EXPECT_TRUE(h.run(r.action, params));
        EXPECT_EQ(h.var("R"), r.want);
        EXPECT_EQ(h.writes.size(), 1u);
    }
}

TEST(StringActions, RandomFromStrFollowsTheSharedGenerator) {
    unit::FakeHost h;
    // The generator restarted from seed 0, the one the module starts with.
    sys::plain_set_reseed_value(0);
    random_reseed();
    std::uint32_t s = 0;
    const char* pieces[] = {"a", "", "c", "d d"};
    const auto step = [&] { s = s * 134775813u + 1u; };
    // The next 20 picks are the generator's next 20 steps.
    const auto picks_follow = [&] {
        for (int i = 0; i < 20; ++i) {
            step();
            auto want = pieces[(std::uint64_t(s) * 4) >> 32];
            EXPECT_TRUE(h.run("ovRandomFromStr", {"a||c|d d", "R"}));
            EXPECT_EQ(h.var("R"), want);
        }
    };
    picks_follow();
    // A text without "|" is always itself, and still draws from the generator: the picks
    // after it are one step further on.
    EXPECT_TRUE(h.run("ovRandomFromStr", {"whole", "R"}));
    EXPECT_EQ(h.var("R"), "whole");
    step();
    picks_follow();
    EXPECT_TRUE(h.run("ovRandomFromStr", {"", "R"}));
    EXPECT_EQ(h.var("R"), "");
}
