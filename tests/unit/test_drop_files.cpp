// The shell's file-list block: built byte for byte, and foreign blocks checked before the
// shell reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "actions/files/drop_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes header(std::uint32_t offset, bool wide) {
    Bytes b(20, 0);
    b[0] = static_cast<std::uint8_t>(offset);
    b[1] = static_cast<std::uint8_t>(offset >> 8);
    b[2] = static_cast<std::uint8_t>(offset >> 16);
    b[3] = static_cast<std::uint8_t>(offset >> 24);
    b[16] = wide ? 1 : 0;
    return b;
}

Bytes with(Bytes b, const std::string& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

std::optional<std::size_t> count(const Bytes& b) { return ov::drop::path_count(b.data(), b.size()); }

}  // namespace

TEST(DropFiles, TheBlockByteForByte) {
    const std::string a = "C:\\a.txt", b = "D:\\dir\\b c.bin";
    Bytes block = ov::drop::build({a, b});
    ASSERT_EQ(block.size(), 20 + a.size() + b.size() + 4);
    Bytes expected = with(header(20, false), a + '\0' + b + '\0' + '\0' + '\0');
    EXPECT_EQ(block, expected);
    // The list ends in three NULs in a row.
    EXPECT_EQ(std::string(block.end() - 3, block.end()), std::string(3, '\0'));
    EXPECT_EQ(count(block), 2u);
}

TEST(DropFiles, DuplicatesAndHighBytesAsGiven) {
    Bytes block = ov::drop::build({"x", "x", "\xC4\x81\x40"});
    EXPECT_EQ(block, with(header(20, false), std::string("x\0x\0\xC4\x81\x40\0\0\0", 10)));
}

TEST(DropFiles, ForeignBlocksAreCheckedBeforeTheyAreRead) {
    struct Row {
        const char* name;
        Bytes block;
        std::optional<std::size_t> paths;
    };
    const Row rows[] = {
        {"one path", with(header(20, false), std::string("a\0\0", 3)), 1},
        {"an empty list", with(header(20, false), std::string("\0", 1)), 0},
        {"an empty list, 16-bit", with(header(20, true), std::string("\0\0", 2)), 0},
        {"two 16-bit paths", with(header(20, true), std::string("a\0b\0\0\0c\0\0\0\0\0", 12)), 2},
        {"a list after a gap", with(header(24, false), std::string("\xFF\xFF\xFF\xFFz\0\0", 7)), 1},
        {"the header alone", header(20, false), std::nullopt},
        {"shorter than the header", Bytes(19, 0), std::nullopt},
        {"a path without its NUL", with(header(20, false), "abc"), std::nullopt},
        {"a path without the closing empty path", with(header(20, false), std::string("abc\0", 4)), std::nullopt},
        {"a 16-bit list cut in a character", with(header(20, true), std::string("a\0\0", 3)), std::nullopt},
        {"8-bit NULs that are no 16-bit NUL", with(header(20, true), std::string("a\0\0b\0", 5)), std::nullopt},
        {"an offset past the block", with(header(4000, false), std::string("\0\0", 2)), std::nullopt},
        {"an offset of all ones", with(header(0xFFFFFFFFu, false), std::string("\0\0", 2)), std::nullopt},
        {"an offset at the block's end", with(header(22, false), std::string("\0\0", 2)), std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(count(r.block), r.paths);
    }
    EXPECT_EQ(ov::drop::path_count(nullptr, 100), std::nullopt);
}

namespace {
// Stands in for the code page: ASCII as it is, anything else one '?'.
void narrow(const std::u16string& units, std::string& out) {
    for (char16_t u : units) out += u < 0x80 ? static_cast<char>(u) : '?';
}

std::optional<std::vector<std::string>> strings(const std::optional<ov::drop::PathList>& list) {
    if (!list) return std::nullopt;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list->size(); ++i) out.emplace_back((*list)[i]);
    // Every path ends in its NUL inside the one text, and nothing else is there.
    std::size_t bytes = 0;
    for (const std::string& p : out) bytes += p.size() + 1;
    EXPECT_EQ(list->text.size(), bytes);
    return out;
}

std::optional<std::vector<std::string>> paths(const Bytes& b) {
    return strings(ov::drop::paths(b.data(), b.size(), narrow));
}
}  // namespace

TEST(DropFiles, PathsComeOutInTheWalkThatChecksThem) {
    using List = std::optional<std::vector<std::string>>;
    struct Row {
        const char* name;
        Bytes block;
        List want;
    };
    const Row rows[] = {
        {"8-bit paths as they stand", with(header(20, false), std::string("C:\\a\0\xC4\x81 b\0\0", 11)),
         List{{"C:\\a", "\xC4\x81 b"}}},
        {"16-bit paths through the conversion",
         with(header(20, true), std::string("a\0\xA9\x03z\0\0\0b\0\0\0\0\0", 14)), List{{"a?z", "b"}}},
        {"a 16-bit list at an odd offset", with(header(21, true), std::string("\x01x\0y\0\0\0\0\0", 9)),
         List{{"xy"}}},
        {"units above the byte range", with(header(20, true), std::string("\x00\x01\x41\x00\0\0\0\0", 8)),
         List{{"?A"}}},
        {"an empty list", with(header(20, false), std::string("\0", 1)), List{std::vector<std::string>{}}},
        {"a list without its end", with(header(20, false), std::string("abc\0", 4)), std::nullopt},
        {"a 16-bit list cut in a character", with(header(20, true), std::string("a\0\0", 3)), std::nullopt},
        {"an offset past the block", with(header(4000, false), std::string("\0\0", 2)), std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(paths(r.block), r.want);
        // The same walk counts them.
        EXPECT_EQ(count(r.block), r.want ? std::optional<std::size_t>(r.want->size()) : std::nullopt);
    }
    EXPECT_EQ(strings(ov::drop::paths(nullptr, 100, narrow)), std::nullopt);
}

TEST(DropFiles, ManyPathsInOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i) names.push_back("C:\\folder\\file " + std::to_string(i) + ".txt");
    const std::vector<std::string_view> views(names.begin(), names.end());
    const Bytes block = ov::drop::build(views);
    EXPECT_EQ(paths(block), std::optional<std::vector<std::string>>(names));
}

// Paths of every length from 1 to 70 at offsets 20 to 23, in both layouts, some with units
// beyond ASCII: the NUL is found wherever it falls in a 16-byte step, a 16-bit NUL only on a
// unit's first byte, and a list whose end is cut off at any byte is refused.
TEST(DropFiles, LongPathsInBothLayoutsAtAnyOffset) {
    for (bool wide : {false, true}) {
        for (std::uint32_t offset = 20; offset < 24; ++offset) {
            SCOPED_TRACE(testing::Message() << (wide ? "16-bit" : "8-bit") << ", offset " << offset);
            Bytes block = header(offset, wide);
            block.resize(offset, 0x5A);
            std::vector<std::string> want;
            for (int n = 1; n <= 70; ++n) {
                std::string path;
                bool beyond = false;
                for (int i = 0; i < n; ++i) {
                    // A unit whose low byte is zero, and units beyond ASCII, in some paths.
                    const bool high = wide && n % 7 == 0 && i == n / 2;
                    const std::uint8_t low = static_cast<std::uint8_t>(high && n % 2 ? 0x00 : 'a' + (i + n) % 26);
                    block.push_back(low);
                    if (wide) block.push_back(high ? 0x04 : 0x00);
                    path += high ? '?' : static_cast<char>(low);
                    beyond |= high;
                }
                block.insert(block.end(), wide ? 2 : 1, 0);
                want.push_back(path);
            }
            Bytes whole = block;
            whole.insert(whole.end(), wide ? 2 : 1, 0);
            EXPECT_EQ(paths(whole), std::optional<std::vector<std::string>>(want));
            EXPECT_EQ(count(whole), want.size());
            for (std::size_t cut = offset; cut < whole.size(); ++cut)
                ASSERT_EQ(count(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))), std::nullopt)
                    << "cut at " << cut;
        }
    }
}
