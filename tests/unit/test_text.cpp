// The shared text rules: text length, trimming, integer, boolean and list readings.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "call.h"
#include "text.h"

using namespace ov;

// Texts of every length up to 100 at every alignment, each ending on the last byte of a page
// whose next page cannot be read, and each starting on a page's first byte: the length as
// strlen gives it, and no read beyond the text's own pages.
TEST(TextLength, EveryAlignmentUpToAPageEnd) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mem = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    char* base = static_cast<char*>(mem);
    ASSERT_EQ(mprotect(base + 2 * page, page, PROT_NONE), 0);
    std::memset(base, 'a', 2 * page);
    char* end = base + 2 * page - 1;
    for (std::size_t n = 0; n <= 100; ++n) {
        SCOPED_TRACE(n);
        std::memset(base, 'a', 2 * page);
        *end = 0;
        EXPECT_EQ(text_length(end - n), n);
        EXPECT_EQ(text_length(end - n), std::strlen(end - n));
        std::memset(base + page, 'b', page);
        base[page + n] = 0;  // from a page's first byte
        EXPECT_EQ(text_length(base + page), n);
    }
    // A long text across the page boundary, with a terminator in the middle of a block.
    std::memset(base, 'c', 2 * page);
    base[page + 7] = 0;
    EXPECT_EQ(text_length(base + 3), page + 4);
    munmap(mem, 3 * page);
}

TEST(Trim, DropsCodesUpTo32AtTheChosenEnds) {
    EXPECT_EQ(trim(" \t\r\nab c\x01 "), "ab c");
    EXPECT_EQ(trim_left("\x1f a "), "a ");
    EXPECT_EQ(trim_right(" a \x7f"), " a \x7f");  // 127 is no blank
    EXPECT_EQ(trim("\x01\x02 \x20"), "");
    EXPECT_TRUE(is_blank("\t \n"));
    EXPECT_FALSE(is_blank(" x "));
}

TEST(IntegerText, Readings) {
    struct Row {
        const char* text;
        std::optional<std::int32_t> value;
    } rows[] = {
        {"  42", 42},          // leading spaces are skipped
        {"42 ", std::nullopt},  // but nothing may follow
        {"\t42", std::nullopt}, // only code 32 is skipped
        {"+7", 7},
        {"-0x10", -16},
        {"x1f", 31},
        {"X1F", 31},
        {"0X1f", 31},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"0", 0},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$100000000", std::nullopt},
        {"$000000001", 1},
        {"-$1", -1},
        {"$1g", std::nullopt},
        {"1e3", std::nullopt},
        {"+-1", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(read_int(r.text), r.value);
    }
    EXPECT_EQ(read_int("nope", 5), 5);
    EXPECT_EQ(read_int("9", 5), 9);
}

TEST(IntegerText, StrictReadingRaisesTheIntegerMessage) {
    EXPECT_EQ(read_int_strict("12"), 12);
    try {
        read_int_strict("1 2%s");
        FAIL() << "no error";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "'1 2%s' is not a valid integer value");
    }
}

TEST(BooleanText, OnlyOneTrueAndCheckedAreTrue) {
    for (const char* t : {"1", "true", "TRUE", "True", "Checked", "cHeCkEd"}) EXPECT_TRUE(read_bool(t)) << t;
    for (const char* t : {" true", "true ", "yes", "0", "", "2", "t", "checkedx"}) EXPECT_FALSE(read_bool(t)) << t;
}

TEST(Decimal, PlainDigits) {
    EXPECT_EQ(decimal(0), "0");
    EXPECT_EQ(decimal(-12), "-12");
    EXPECT_EQ(decimal(INT32_MIN), "-2147483648");
}

TEST(ListSplitting, PiecesAndSeparators) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split("|", "a|b"), (V{"a", "b"}));
    EXPECT_EQ(split("|", "a|"), (V{"a", ""}));
    EXPECT_EQ(split("|", ""), (V{""}));
    EXPECT_EQ(split("|", "|"), (V{"", ""}));
    EXPECT_EQ(split("|", "a||b"), (V{"a", "", "b"}));
    EXPECT_EQ(split("ab", "1ab2ab3"), (V{"1", "2", "3"}));
    EXPECT_EQ(split("aa", "aaa"), (V{"", "a"}));
    EXPECT_EQ(split("", "a|b"), (V{"a|b"}));
    EXPECT_EQ(split("|", " a | b "), (V{" a ", " b "}));
}
