// Icon file layout read from untrusted bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "actions/files/icon_format.h"
#include "le_bytes.h"

namespace {

using ovtest::le::append16;
using ovtest::le::append32;

// A file of one uncompressed image of side n at `bits` per pixel (all bytes zero).
std::vector<std::uint8_t> icon(int n, int bits) {
    const std::size_t stride = ((static_cast<std::size_t>(n) * bits + 31) / 32) * 4;
    const std::size_t mask = ((static_cast<std::size_t>(n) + 31) / 32) * 4;
    const std::size_t colours = bits <= 8 ? (std::size_t{1} << bits) : 0;
    const std::size_t image = 40 + colours * 4 + (stride + mask) * n;
    std::vector<std::uint8_t> b;
    append16(b, 0);
    append16(b, 1);
    append16(b, 1);
    b.push_back(static_cast<std::uint8_t>(n));
    b.push_back(static_cast<std::uint8_t>(n));
    b.push_back(0);
    b.push_back(0);
    append16(b, 1);
    append16(b, static_cast<std::uint16_t>(bits));
    append32(b, static_cast<std::uint32_t>(image));
    append32(b, 22);
    append32(b, 40);
    append32(b, static_cast<std::uint32_t>(n));
    append32(b, static_cast<std::uint32_t>(2 * n));
    append16(b, 1);
    append16(b, static_cast<std::uint16_t>(bits));
    for (int i = 0; i < 6; ++i) append32(b, 0);
    b.resize(22 + image, 0);
    return b;
}

bool fits(const std::vector<std::uint8_t>& b) {
    auto d = ov::icon::read_directory(b.data(), b.size());
    return d && ov::icon::image_fits(b.data(), b.size(), d->front());
}

}  // namespace

TEST(IconFormat, DirectoryOfAWellFormedFile) {
    auto b = icon(32, 32);
    auto d = ov::icon::read_directory(b.data(), b.size());
    ASSERT_TRUE(d);
    ASSERT_EQ(d->size(), 1u);
    EXPECT_EQ(d->front().width, 32);
    EXPECT_EQ(d->front().bit_count, 32);
    EXPECT_EQ(d->front().offset, 22u);
    EXPECT_EQ(d->front().size, b.size() - 22);
    EXPECT_TRUE(fits(b));
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        EXPECT_TRUE(fits(icon(16, bits)));
    }
}

TEST(IconFormat, BytesThatAreNoIconFile) {
    auto good = icon(16, 8);
    struct Row {
        const char* note;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"empty", {}},
        {"short header", {0, 0, 1, 0}},
        {"bitmap file", {'B', 'M', 0, 0, 0, 0}},
        {"a cursor", [&] { auto b = good; b[2] = 2; return b; }()},
        {"no images", [&] { auto b = good; b[4] = 0; return b; }()},
        {"more entries than bytes", [&] { auto b = good; b[4] = 200; return b; }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_FALSE(ov::icon::read_directory(row.bytes.data(), row.bytes.size()));
    }
}

TEST(IconFormat, ImagesThatDoNotFitTheirBytes) {
    auto good = icon(16, 8);
    struct Row {
        const char* note;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"offset beyond the end", [&] { auto b = good; b[18] = 0xFF; b[19] = 0xFF; return b; }()},
        {"size beyond the end", [&] { auto b = good; b[14] += 1; return b; }()},
        {"offset and size wrap around", [&] { auto b = good; b[18] = b[19] = b[20] = b[21] = 0xFF; return b; }()},
        {"the file cut short", [&] { auto b = good; b.resize(b.size() - 1); return b; }()},
        {"width far beyond the bytes", [&] { auto b = good; b[22 + 5] = 0x10; return b; }()},
        {"negative width", [&] { auto b = good; b[22 + 7] = 0x80; return b; }()},
        {"zero height", [&] { auto b = good; b[22 + 8] = 0; return b; }()},
        {"compressed", [&] { auto b = good; b[22 + 16] = 1; return b; }()},
        {"unknown depth", [&] { auto b = good; b[22 + 14] = 7; return b; }()},
        {"header larger than the image", [&] { auto b = good; b[22 + 1] = 0x40; return b; }()},
        {"colour table claimed larger", [&] { auto b = icon(16, 32); b[22 + 32] = 0xFF; return b; }()},
        {"too small for any header", [&] { auto b = good; b[14] = 7; b[15] = 0; return b; }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_FALSE(fits(row.bytes));
    }
}

TEST(IconFormat, PngImagesAreLeftToTheSystem) {
    std::vector<std::uint8_t> b = icon(16, 32);
    const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::memcpy(b.data() + 22, png, 8);
    EXPECT_TRUE(fits(b));
}

TEST(IconFormat, GroupDirectoryNumbersTheImages) {
    std::vector<ov::icon::Entry> entries(2);
    entries[0].width = 16;
    entries[0].bit_count = 32;
    entries[0].size = 0x01020304;
    entries[1].width = 0;  // 256
    auto g = ov::icon::group_directory(entries);
    ASSERT_EQ(g.size(), 6u + 2 * 14);
    EXPECT_EQ(g[2], 1);
    EXPECT_EQ(g[4], 2);
    EXPECT_EQ(g[6], 16);
    EXPECT_EQ(g[6 + 6], 32);
    EXPECT_EQ(g[6 + 8], 0x04);
    EXPECT_EQ(g[6 + 11], 0x01);
    EXPECT_EQ(g[6 + 12], 1);   // id of the first image
    EXPECT_EQ(g[20 + 12], 2);  // id of the second
}
