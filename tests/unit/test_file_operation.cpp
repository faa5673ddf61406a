// The texts of the file actions: operation names, flag names, path lists, the message of
// a failed shell operation, trailing backslashes.
#include <gtest/gtest.h>

#include "actions/files/file_operation.h"
#include "frame/paths.h"
#include "sys.h"
#include "sys_plain.h"

using namespace std::string_literals;

TEST(FileOperationText, OperationNamesAreExact) {
    struct Row {
        const char* name;
        std::optional<unsigned> code;
    } rows[] = {
        {"FO_MOVE", 1u}, {"FO_COPY", 2u}, {"FO_DELETE", 3u}, {"FO_RENAME", 4u},
        {"fo_copy", std::nullopt},  // letter case counts
        {" FO_COPY", std::nullopt}, {"FO_COPY ", std::nullopt}, {"", std::nullopt}, {"FO_", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ov::file_operation_code(row.name), row.code);
    }
}

TEST(FileOperationText, FlagNamesFoundAnywhere) {
    struct Row {
        const char* text;
        unsigned flags;
    } rows[] = {
        {"FOF_SILENT FOF_NOCONFIRMATION FOF_ALLOWUNDO", 0x0054},
        {"FOF_NO_UI", 0x0614},
        {"fof_no_ui", 0},
        {"", 0},
        {"FOF_MULTIDESTFILESFOF_FILESONLY", 0x0081},  // no separator needed
        {"[FOF_NORECURSION],FOF_BOGUS;FOF_SIMPLEPROGRESS", 0x1100},
        {"FOF_NO_CONNECTED_ELEMENTS|FOF_NOCOPYSECURITYATTRIBS|FOF_NOERRORUI", 0x2C00},
        {"FOF_NOCONFIRMMKDIR FOF_RENAMEONCOLLISION", 0x0208},
        {"FOF_SILENT FOF_SILENT", 0x0004},  // a name twice adds nothing more
        {"FOF_NO_UI FOF_SILENT", 0x0614},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ov::file_operation_flags(row.text), row.flags);
    }
}

TEST(FileOperationText, DoubleNulLists) {
    struct Row {
        std::string text, list;
    } rows[] = {
        {"C:\\a.txt|C:\\b.txt", "C:\\a.txt\0C:\\b.txt\0\0"s},
        {"a|b|", "a\0b\0\0\0"s},  // the shell stops at the first double NUL: same as "a|b"
        {"one", "one\0\0"s},
        {" a | b ", " a \0 b \0\0"s},  // items are not trimmed
        {"|x", "\0x\0\0"s},
        {"", ""},  // blank: no list at all
        {"  \t ", ""},
        {"|", "\0\0\0"s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ov::double_nul_list(row.text), row.list);
    }
}

TEST(FileOperationText, ShellPathListsHoldNoBlankItem) {
    struct Row {
        const char* note;
        std::string text;
        std::optional<std::string> dropped, refused;  // refuse_blank false, true
    } rows[] = {
        {"two paths", "C:\\a.txt|C:\\b.txt", "C:\\a.txt\0C:\\b.txt\0\0"s, "C:\\a.txt\0C:\\b.txt\0\0"s},
        {"items are not trimmed", " a | b ", " a \0 b \0\0"s, " a \0 b \0\0"s},
        {"a trailing bar ends the list", "a|b|", "a\0b\0\0"s, "a\0b\0\0"s},
        {"an empty item ends it where the shell would", "a||b", "a\0\0"s, "a\0\0"s},
        {"a blank item after a path", "a.txt| ", "a.txt\0\0"s, std::nullopt},
        {"blank items between paths", "a|\t| |b", "a\0b\0\0"s, std::nullopt},
        {"a blank item first", "  |b", "b\0\0"s, std::nullopt},
        {"a blank item beyond the end the shell reads", "a|| ", "a\0\0"s, "a\0\0"s},
        {"nothing but blanks", " | \t", ""s, std::nullopt},
        {"an empty first item: no path at all", "|x", ""s, ""s},
        {"the empty text", "", ""s, ""s},
        {"a blank text", "  ", ""s, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(ov::shell_path_list(row.text, false), row.dropped);
        EXPECT_EQ(ov::shell_path_list(row.text, true), row.refused);
    }
}

TEST(FileOperationText, ExtensionLosesItsDots) {
    EXPECT_EQ(ov::extension_without_dots("tar.gz"), "targz");
    EXPECT_EQ(ov::extension_without_dots(".txt"), "txt");
    EXPECT_EQ(ov::extension_without_dots("..."), "");
    EXPECT_EQ(ov::extension_without_dots(" a.b "), " ab ");
}

TEST(FileOperationText, FailureMessageWhenTheShellLeavesNoLastError) {
    using ov::file_operation_failure;
    namespace sys = ov::sys;
    // The thread's last error, when the shell set one.
    EXPECT_EQ(file_operation_failure(0x75, 5), sys::system_message(5));
    EXPECT_EQ(file_operation_failure(2, 5), sys::system_message(5));
    // Otherwise a system error code the shell answered speaks for itself.
    ASSERT_NE(sys::system_message(87), "");
    EXPECT_EQ(file_operation_failure(87, 0), sys::system_message(87));
    // The shell's own codes would read as unrelated system errors: the code is named.
    struct Row {
        std::uint32_t code;
        const char* text;
    } rows[] = {
        {0x71, "0x71"}, {0x75, "0x75"}, {0x88, "0x88"}, {0xB7, "0xB7"},
        {0x402, "0x402"}, {0x10000, "0x10000"}, {0x10074, "0x10074"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(file_operation_failure(row.code, 0),
                  std::string("The shell could not complete the file operation (code ") + row.text + ")");
    }
}

namespace {
struct CodePage932 {
    CodePage932() {
        std::string lead;
        for (int c = 0x81; c <= 0x9F; ++c) lead += static_cast<char>(c);
        for (int c = 0xE0; c <= 0xFC; ++c) lead += static_cast<char>(c);
        ov::sys::plain_set_lead_bytes(lead);
    }
    ~CodePage932() { ov::sys::plain_set_lead_bytes(""); }
};
}  // namespace

TEST(FileOperationText, TrailingBackslashIsACharacterNotATrailByte) {
    struct Row {
        std::string path;
        bool single_byte, double_byte;
    } rows[] = {
        {"", false, false},
        {"\\", true, true},
        {"C:\\", true, true},
        {"C:\\dir", false, false},
        {"C:\\dir\\", true, true},
        {"C:\\\x95\x5c", true, false},        // U+8868 ends in 0x5C under code page 932
        {"C:\\\x95\x5c\\", true, true},
        {"C:\\\x95\x5c\x95\x5c", true, false},
        {"C:\\a\x95", false, false},          // a lead byte with nothing after it
        {"\x95\x5c\x5c", true, true},         // the character, then a real backslash
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(ov::ends_with_backslash(row.path), row.single_byte);
        CodePage932 japanese;
        EXPECT_EQ(ov::ends_with_backslash(row.path), row.double_byte);
    }
}
