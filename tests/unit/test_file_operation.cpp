// The texts of the shell file operation: operation names, flag names, path lists.
#include <gtest/gtest.h>

#include "actions/files/file_operation.h"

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

TEST(FileOperationText, ExtensionLosesItsDots) {
    EXPECT_EQ(ov::extension_without_dots("tar.gz"), "targz");
    EXPECT_EQ(ov::extension_without_dots(".txt"), "txt");
    EXPECT_EQ(ov::extension_without_dots("..."), "");
    EXPECT_EQ(ov::extension_without_dots(" a.b "), " ab ");
}
