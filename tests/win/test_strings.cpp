// The "Strings" actions through the real module: every action end to end, the ANSI
// character rules of the code page the test runs in (a single-byte one, and code page 932
// in a second run), line searches on files, and results too large to build.
#include "held_file.h"
#include "ovtest.h"

#include <cstdlib>
#include <cstring>

using ovtest::Loaded;

namespace {
using Writes = std::vector<std::pair<std::string, std::string>>;

bool double_byte_code_page() { return IsDBCSLeadByte(0x95) != 0; }

std::string system_text(DWORD code) {
    char buf[256] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                             sizeof buf, nullptr);
    std::string t(buf, n);
    while (!t.empty() && (static_cast<unsigned char>(t.back()) <= 32 || t.back() == '.')) t.pop_back();
    return t;
}

// "表" in code page 932: a lead byte and a trail byte that is a backslash.
const std::string kHyo = "\x95\x5c";
}  // namespace

// The second run of this program must really be under a double-byte code page.
TEST(CodePage, IsTheOneTheRunAskedFor) {
    const char* locale = std::getenv("OV_TEST_LC_ALL");
    bool japanese = locale && std::strstr(locale, "ja_JP");
    EXPECT_EQ(GetACP(), japanese ? 932u : 1252u);
    EXPECT_EQ(double_byte_code_page(), japanese);
}

TEST(StringActions, EveryActionEndToEnd) {
    struct Row {
        const char* action;
        std::vector<std::string> params;  // without the result variable
        const char* want;
    } rows[] = {
        {"ovStartsStr", {"HelloWorld", "Hello"}, "True"},
        {"ovStartsStr", {"HelloWorld", "hello"}, "False"},
        {"ovStartsStr", {"HelloWorld", ""}, "True"},
        {"ovStartsStr", {"He", "Hello"}, "False"},
        {"ovEndsStr", {"HelloWorld", "World"}, "True"},
        {"ovEndsStr", {"HelloWorld", "WORLD"}, "False"},
        {"ovEndsStr", {"HelloWorld", ""}, "False"},
        {"ovEndsStr", {"ld", "World"}, "False"},
        {"ovQuotedStr", {"ab", "'"}, "'ab'"},
        {"ovQuotedStr", {"it's", "'"}, "'it''s'"},
        {"ovQuotedStr", {"it's", ""}, "it's"},
        {"ovQuotedStr", {"it's", "''"}, "it's"},
        {"ovDequotedStr", {"'it''s'", "'"}, "it's"},
        {"ovDequotedStr", {"'ab'cd", "'"}, "ab"},
        {"ovDequotedStr", {"'ab", "'"}, "'ab"},
        {"ovDequotedStr", {"''", "'"}, ""},
        {"ovDequotedStr", {"''x", "'"}, "''x"},
        {"ovDequotedStr", {"'ab''", "'"}, "ab'"},
        {"ovDequotedStr", {"'ab'", "\""}, "'ab'"},
        {"ovDupeStr", {"ab", "3"}, "ababab"},
        {"ovDupeStr", {"ab", "-1"}, ""},
        {"ovDupeStr", {"ab", "three"}, ""},
        {"ovReverseStr", {"abc"}, "cba"},
        {"ovLeftStr", {"abcdef", "2"}, "ab"},
        {"ovLeftStr", {"abcdef", "10"}, "abcdef"},
        {"ovLeftStr", {"abcdef", "0"}, ""},
        {"ovLeftStr", {"abcdef", "2 "}, "abcdef"},
        {"ovRightStr", {"abcdef", "2"}, "ef"},
        {"ovRightStr", {"abcdef", "0"}, ""},
        {"ovMidStr", {"abcdef", "2", "3"}, "bcd"},
        {"ovMidStr", {"abcdef", "0", "2"}, "ab"},
        {"ovMidStr", {"abcdef", "7", "1"}, ""},
        {"ovMidStr", {"abcdef", "3", "?"}, "cdef"},
        {"ovTrimStr", {"\t\r\n a b \r\n"}, "a b"},
        {"ovTrimLeftStr", {"\t a b \n"}, "a b \n"},
        {"ovTrimRightStr", {"\t a b \n"}, "\t a b"},
        {"ovRandomFromStr", {"whole"}, "whole"},
        {"ovRandomFromStr", {""}, ""},
        {"ovIfThenStr", {"True", "yes", "no"}, "yes"},
        {"ovIfThenStr", {"Checked", "yes", "no"}, "yes"},
        {"ovIfThenStr", {"true", "yes", "no"}, "no"},
        {"ovIfThenStr", {"1", "yes", "no"}, "no"},
        {"ovIfThenStr", {"True ", "yes", "no"}, "no"},
        {"ovIfAppendStr", {"file.txt", ".txt"}, "file.txt"},
        {"ovIfAppendStr", {"file.txt", ".TXT"}, "file.txt.TXT"},
        {"ovIfPrependStr", {"C:\\x", "C:\\"}, "C:\\x"},
        {"ovIfPrependStr", {"x", "C:\\"}, "C:\\x"},
        {"ovExtractChars", {"a1b2c3", "123"}, "123"},
        {"ovExtractChars", {" \t", " "}, ""},
        {"ovExtractAlphas", {"a1-B\xe9!z"}, "aBz"},
        {"ovExtractNumber", {"(5) 1-2"}, "512"},
        {"ovExtractAlphaNum", {"(5) a-Z_"}, "5aZ"},
    };
    Loaded m;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.action << " " << testing::PrintToString(r.params));
        m.clear();
        auto params = r.params;
        params.push_back("Result");
        EXPECT_EQ(m.run(r.action, params), 1);
        EXPECT_EQ(m.writes(), (Writes{{"Result", r.want}}));
    }
}

TEST(StringActions, GuidIsNewEveryTime) {
    Loaded m;
    ASSERT_EQ(m.run("ovGUIDStr", {"G"}), 1);
    std::string a = m.var("G");
    ASSERT_EQ(m.run("ovGUIDStr", {"G"}), 1);
    EXPECT_EQ(a.size(), 38u);
    EXPECT_NE(a, m.var("G"));
}

// The shared generator starts from the same seed at every load.
TEST(StringActions, RandomFromStrRepeatsItsSequenceAfterEveryLoad) {
    auto sequence = [] {
        Loaded m;
        std::string picks;
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(m.run("ovRandomFromStr", {"a|b|c|d|e|f", "R"}), 1);
            picks += m.var("R");
        }
        return picks;
    };
    std::string want;
    std::uint32_t seed = 0;
    for (int i = 0; i < 12; ++i) {
        seed = seed * 134775813u + 1u;
        want += static_cast<char>('a' + ((std::uint64_t(seed) * 6) >> 32));
    }
    EXPECT_EQ(sequence(), want);
    EXPECT_EQ(sequence(), want);
}

// The cases where a double-byte character changes the answer: each row gives the result
// under a single-byte code page and under code page 932.
TEST(StringActions, AnsiCharacters) {
    struct Row {
        const char* action;
        std::vector<std::string> params;
        std::string single, dbcs;
    } rows[] = {
        {"ovEndsStr", {kHyo, "\\"}, "True", "False"},
        {"ovEndsStr", {kHyo + "\\", "\\"}, "True", "True"},
        {"ovEndsStr", {"a" + kHyo, kHyo}, "True", "True"},
        {"ovQuotedStr", {"a" + kHyo, "\\"}, "\\a\x95\\\\\\", "\\a" + kHyo + "\\"},
        {"ovDequotedStr", {"\\" + kHyo, "\\"}, "\x95", "\\" + kHyo},
        {"ovDequotedStr", {"\\" + kHyo + "\\x", "\\"}, "\\" + kHyo + "\\x", kHyo},
        {"ovReverseStr", {"a" + kHyo + "b"}, "b\x5c\x95" "a", "b" + kHyo + "a"},
        {"ovReverseStr", {"x\x95"}, "\x95x", "\x95x"},
        {"ovLineNumber", {kHyo + "\r\nx\\", "\\", "1"}, "1", "2"},
        {"ovLineNumber", {kHyo + "a\r\nx\\A", "\\a", "0"}, "1", "2"},
        {"ovStartsStr", {kHyo + "x", kHyo}, "True", "True"},
        // A letter's byte as the second byte of katakana A (83 41), full-width A (82 60),
        // full-width 0 (82 4F) and 9 (82 58): no letter of the text; digits and an author's
        // own set are taken byte by byte.
        {"ovExtractAlphas", {"a\x83\x41" "b\x82\x60" "c"}, "aAbc", "abc"},
        {"ovExtractAlphas", {"a1-B\xe9z"}, "aBz", "aB"},  // E9 7A is a kanji under 932
        {"ovExtractAlphaNum", {"\x82\x4f" "9" "\x82\x58"}, "O9X", "9"},
        {"ovExtractAlphas", {"\x82\x4f" "9" "\x82\x58"}, "OX", ""},
        {"ovExtractNumber", {"\x82\x4f" "9" "\x82\x58"}, "9", "9"},
        {"ovExtractChars", {"a\x83\x41", "A"}, "A", "A"},
    };
    const bool dbcs = double_byte_code_page();
    Loaded m;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.action << " " << testing::PrintToString(r.params));
        m.clear();
        auto params = r.params;
        params.push_back("Result");
        EXPECT_EQ(m.run(r.action, params), 1);
        EXPECT_EQ(m.var("Result"), dbcs ? r.dbcs : r.single);
    }
    m.clear();
    // Only under code page 932 does the last line, a lone 表, not match.
    EXPECT_EQ(m.run("ovLineNumberEx", {kHyo + "\n" + kHyo + "\\\nb\\\n" + kHyo, "\\", "1", "L", "N"}), dbcs ? 0 : 1);
    if (dbcs)
        EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"L0", "2"}, {"L1", "3"}, {"N", "2"}}));
    else
        EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"L0", "1"}, {"L1", "2"}, {"L2", "3"}, {"L3", "4"}, {"N", "4"}}));
}

// Without case sensitivity the system's upper-casing decides, beyond plain ASCII too.
TEST(LineNumber, IgnoringCaseFollowsTheSystemUpperCasing) {
    Loaded m;
    EXPECT_EQ(m.run("ovLineNumber", {"alpha\r\nBeta\r\ngamma", "beta", "0", "R"}), 1);
    EXPECT_EQ(m.var("R"), "2");
    m.clear();
    EXPECT_EQ(m.run("ovLineNumber", {"alpha\r\nBeta\r\ngamma", "beta", "1", "R"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"R", "False"}}));
    if (!double_byte_code_page()) {
        // Code page 1252: e acute upper-cases to E acute.
        EXPECT_EQ(m.run("ovLineNumber", {"x\ncaf\xe9!", "CAF\xc9", "0", "R"}), 1);
        EXPECT_EQ(m.var("R"), "2");
        EXPECT_EQ(m.run("ovLineNumber", {"x\ncaf\xe9!", "CAF\xc9", "1", "R"}), 0);
    } else {
        // Code page 932: full-width a and b upper-case to full-width A and B (each line is
        // upper-cased by the system on its own).
        EXPECT_EQ(m.run("ovLineNumber", {"x\r\n\x82\x81\x82\x82", "\x82\x60\x82\x61", "0", "R"}), 1);
        EXPECT_EQ(m.var("R"), "2");
        EXPECT_EQ(m.run("ovLineNumber", {"x\r\n\x82\x81\x82\x82", "\x82\x60\x82\x61", "1", "R"}), 0);
    }
    m.clear();
    EXPECT_EQ(m.run("ovLineNumberEx", {"a\nb\na\nc", "A", "false", "L", "N"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"L0", "1"}, {"L1", "3"}, {"N", "2"}}));
    m.clear();
    EXPECT_EQ(m.run("ovLineNumberEx", {"  ", "A", "false", "L", "N"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"N", "0"}}));
}

TEST(LineNumber, OnFiles) {
    std::string dir = ovtest::scratch_dir();
    std::string path = dir + "\\lines.txt";
    ovtest::write_file(path, "first\r\nsecond line\rthird\nsecond again\r\n");
    Loaded m;
    EXPECT_EQ(m.run("ovLineNumber", {path, "SECOND", "0", "R"}), 1);
    EXPECT_EQ(m.var("R"), "2");
    m.clear();
    EXPECT_EQ(m.run("ovLineNumberEx", {path, "second", "1", "L", "N"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"L0", "2"}, {"L1", "4"}, {"N", "2"}}));
    m.clear();
    EXPECT_EQ(m.run("ovLineNumber", {path, "lines.txt", "0", "R"}), 0);  // the file is searched, not its path
    EXPECT_EQ(m.writes(), (Writes{{"R", "False"}}));

    // A folder is no file: its path is searched as a text.
    std::string folder = dir + "\\abc";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    m.clear();
    EXPECT_EQ(m.run("ovLineNumber", {folder, "\\ABC", "0", "R"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"R", "1"}}));

    // An existing empty file leaves the result untouched.
    std::string empty = dir + "\\empty.txt";
    ovtest::write_file(empty, "");
    m.clear();
    EXPECT_EQ(m.run("ovLineNumber", {empty, "x", "0", "R"}), 1);
    EXPECT_TRUE(m.writes().empty());
    EXPECT_EQ(m.run("ovLineNumberEx", {empty, "x", "0", "L", "N"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"N", "0"}}));
}

// A file that someone holds open for writing cannot be opened with other writers shut out
// (even when the writer lets others read): an unhandled failure, with the system's message
// in LastError and the count already "0".
TEST(LineNumber, AFileOpenForWritingIsAnUnhandledFailure) {
    std::string path = ovtest::scratch_dir() + "\\busy.txt";
    ovtest::write_file(path, "busy line\n");
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    Loaded m;
    EXPECT_EQ(m.run("ovLineNumberEx", {path, "busy", "1", "L", "N"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"LastError", system_text(ERROR_SHARING_VIOLATION)}}));
    m.clear();
    EXPECT_EQ(m.run("ovLineNumber", {path, "busy", "1", "R"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"LastError", system_text(ERROR_SHARING_VIOLATION)}}));
    CloseHandle(writer);
    m.clear();
    EXPECT_EQ(m.run("ovLineNumber", {path, "busy", "1", "R"}), 1);
    EXPECT_EQ(m.var("R"), "1");

    // The same when another program has it open.
    {
        ovtest::HeldOpen other(path);
        ASSERT_TRUE(other.ok());
        m.clear();
        EXPECT_EQ(m.run("ovLineNumberEx", {path, "busy", "1", "L", "N"}), 0);
        EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"LastError", system_text(ERROR_SHARING_VIOLATION)}}));
    }
}

// A result that cannot be a text, or cannot fit in memory, fails cleanly and the host lives on.
TEST(DupeStr, ResultsTooLargeFailAtTheBoundary) {
    Loaded m;
    m.host().set("R", "before");
    EXPECT_EQ(m.run("ovDupeStr", {"ab", "2147483647", "R"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"LastError", "The result is too large for a text"}}));
    m.clear();
    // About 2 GB: a valid length, but more than a 32-bit process can hold.
    EXPECT_EQ(m.run("ovDupeStr", {std::string(1000, 'x'), "2000000", "R"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"LastError", "Out of memory"}}));
    EXPECT_EQ(m.var("R"), "before");
    m.clear();
    EXPECT_EQ(m.run("ovDupeStr", {"0123456789", "1000000", "R"}), 1);
    EXPECT_EQ(m.var("R").size(), 10000000u);
    EXPECT_EQ(m.var("R").substr(9999990), "0123456789");
}

// A file longer than one read of the search: a CR LF pair split between two reads, matches
// on both sides of it and on the last line, which has no break.
TEST(LineNumber, AFileReadInSeveralPieces) {
    const std::size_t kRead = 256 * 1024;  // what the search reads at a time
    std::string data;
    int lines = 0;
    while (data.size() + 64 < kRead) {
        data += "filler " + kHyo + " line\r\n";
        ++lines;
    }
    data += std::string(kRead - 1 - data.size(), 'f') + "\r\n";  // CR last of the first read
    ++lines;
    ASSERT_EQ(data.size(), kRead + 1);
    data += "a Needle and a \\ here\r\n";
    const int first = ++lines;
    while (data.size() < 3 * kRead) {
        data += "more " + kHyo + " filler\n";
        ++lines;
    }
    data += "the needle at the end";
    const int last = ++lines;
    const std::string path = ovtest::scratch_dir() + "\\long.txt";
    ovtest::write_file(path, data);
    const std::string f = std::to_string(first), l = std::to_string(last);

    Loaded m;
    EXPECT_EQ(m.run("ovLineNumber", {path, "Needle", "1", "R"}), 1);
    EXPECT_EQ(m.var("R"), f);
    EXPECT_EQ(m.run("ovLineNumber", {path, "needle", "1", "R"}), 1);
    EXPECT_EQ(m.var("R"), l);
    m.clear();
    EXPECT_EQ(m.run("ovLineNumberEx", {path, "NEEDLE", "0", "L", "N"}), 1);  // the last line matches
    EXPECT_EQ(m.writes(), (Writes{{"N", "0"}, {"L0", f}, {"L1", l}, {"N", "2"}}));
    // Each filler line holds a 表, whose second byte is a backslash only outside 932.
    EXPECT_EQ(m.run("ovLineNumber", {path, "\\", "1", "R"}), 1);
    EXPECT_EQ(m.var("R"), double_byte_code_page() ? f : "1");
    EXPECT_EQ(m.run("ovLineNumber", {path, "\\ HERE", "0", "R"}), 1);
    EXPECT_EQ(m.var("R"), f);
    m.clear();
    EXPECT_EQ(m.run("ovLineNumberEx", {path, "\\", "1", "L", "N"}), 0);
    EXPECT_EQ(m.var("N"), double_byte_code_page() ? "1" : std::to_string(last - 2));  // not the padding, not the last
}

// Ignoring case beyond ASCII in a file read in pieces, the search text straddling the end of
// the first read. Under code page 1252: letters whose upper case lies beyond ASCII (é É,
// ÿ Ÿ 0x9F, š Š), and bytes that differ from one of those as a letter pair would (ª 0xAA is
// Š with bit 0x20, ÷ is ×) without being one. Under 932 full-width letters, whose upper-casing
// changes the second byte.
TEST(LineNumber, IgnoringCaseBeyondAsciiAcrossReads) {
    const std::size_t kRead = 256 * 1024;
    const bool dbcs = double_byte_code_page();
    const std::string lower = dbcs ? "\x82\x81\x82\x82" : "caf\xe9 \xff\x9a";
    const std::string upper = dbcs ? "\x82\x60\x82\x61" : "CAF\xc9 \x9f\x8a";
    std::string data;
    int lines = 0;
    while (data.size() + 100 < kRead) {
        data += "filler line " + std::to_string(lines) + "\r\n";
        ++lines;
    }
    data += std::string(kRead - 2 - data.size(), 'f');
    data += lower + " here\r\n";
    const std::string at = std::to_string(++lines);
    data += "\xaa \xf7 \xb5\r\n";
    const std::string other = std::to_string(++lines);
    data += "the end";
    ++lines;
    const std::string path = ovtest::scratch_dir() + "\\beyond.txt";
    ovtest::write_file(path, data);

    struct Row {
        std::string needle, case_sensitive;
        Writes want;
    } rows[] = {
        {upper, "0", {{"N", "0"}, {"L0", at}, {"N", "1"}}},
        {lower, "0", {{"N", "0"}, {"L0", at}, {"N", "1"}}},
        {lower, "1", {{"N", "0"}, {"L0", at}, {"N", "1"}}},
        {upper, "1", {{"N", "0"}, {"N", "0"}}},
    };
    Loaded m;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.needle) + " " + r.case_sensitive);
        m.clear();
        EXPECT_EQ(m.run("ovLineNumberEx", {path, r.needle, r.case_sensitive, "L", "N"}), 0);
        EXPECT_EQ(m.writes(), r.want);
    }
    if (dbcs) return;
    struct Single {
        std::string needle;
        Writes want;
    } singles[] = {
        {"\x8a", {{"N", "0"}, {"L0", at}, {"N", "1"}}},     // š, not ª
        {"\xaa", {{"N", "0"}, {"L0", other}, {"N", "1"}}},  // ª, not š
        {"\xd7", {{"N", "0"}, {"N", "0"}}},                 // × is not ÷ upper-cased
        {"\xb5", {{"N", "0"}, {"L0", other}, {"N", "1"}}},  // µ stays µ
        {"M", {{"N", "0"}, {"N", "0"}}},
        {"\x9f", {{"N", "0"}, {"L0", at}, {"N", "1"}}},
    };
    for (const auto& r : singles) {
        SCOPED_TRACE(testing::PrintToString(r.needle));
        m.clear();
        EXPECT_EQ(m.run("ovLineNumberEx", {path, r.needle, "0", "L", "N"}), 0);
        EXPECT_EQ(m.writes(), r.want);
    }
}
