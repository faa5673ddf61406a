// Storage device descriptors as a driver might return them: well-formed, short, with offsets
// outside the returned bytes, and with texts that never end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "actions/files/storage_descriptor.h"
#include "le_bytes.h"

namespace {

using ov::storage::Field;

using ovtest::le::put32;

// A descriptor of the fixed part followed by the given texts, each with its NUL; a text that
// is nullptr leaves its offset 0.
struct Descriptor {
    std::vector<std::uint8_t> bytes;
    std::uint32_t vendor = 0, product = 0, serial = 0;
};

Descriptor make(const char* vendor, const char* product, const char* serial) {
    Descriptor d;
    d.bytes.assign(40, 0);
    put32(d.bytes, 0, 40);  // Version
    auto append = [&](const char* text, std::size_t field, std::uint32_t& offset) {
        if (!text) return;
        offset = static_cast<std::uint32_t>(d.bytes.size());
        put32(d.bytes, field, offset);
        d.bytes.insert(d.bytes.end(), text, text + std::strlen(text) + 1);
    };
    append(vendor, 12, d.vendor);
    append(product, 16, d.product);
    put32(d.bytes, 20, 0);  // product revision: not read
    append(serial, 24, d.serial);
    put32(d.bytes, 4, static_cast<std::uint32_t>(d.bytes.size()));
    return d;
}

std::string field(const std::vector<std::uint8_t>& b, std::size_t returned, Field f) {
    return ov::storage::field_text(b.data(), b.size(), returned, f);
}

}  // namespace

TEST(StorageDescriptor, SizeFromTheHeader) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> answer;
        std::size_t returned;
        std::optional<std::uint32_t> size;
    };
    auto header = [](std::uint32_t size) {
        std::vector<std::uint8_t> b(12, 0xEE);
        put32(b, 0, 40);
        put32(b, 4, size);
        return b;
    };
    const Row rows[] = {
        {"a typical descriptor", header(0x7C), 12, 0x7Cu},
        {"only the header returned", header(0x7C), 8, 0x7Cu},
        {"the fixed part exactly", header(36), 8, 36u},
        {"one byte short of the fixed part", header(35), 8, std::nullopt},
        {"a size of zero", header(0), 12, std::nullopt},
        {"the header not all returned", header(0x7C), 7, std::nullopt},
        {"nothing returned", header(0x7C), 0, std::nullopt},
        {"a size of all ones is still a size", header(0xFFFFFFFFu), 8, 0xFFFFFFFFu},
        {"a returned count beyond the block is cut to it", header(0x7C), 1000, 0x7Cu},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ov::storage::descriptor_size(r.answer.data(), r.answer.size(), r.returned), r.size);
    }
    EXPECT_EQ(ov::storage::descriptor_size(nullptr, 12, 12), std::nullopt);
    // A block smaller than the header, whatever count the device claims.
    std::vector<std::uint8_t> short_block = header(0x7C);
    short_block.resize(7);
    EXPECT_EQ(ov::storage::descriptor_size(short_block.data(), short_block.size(), 12), std::nullopt);
}

TEST(StorageDescriptor, WellFormedTextsAsStored) {
    // Padding blanks are the caller's to trim: the parser returns the bytes as stored.
    Descriptor d = make("  SanDisk ", "Cruzer Blade    ", "4C530001230101115383");
    const std::size_t n = d.bytes.size();
    EXPECT_EQ(field(d.bytes, n, Field::vendor), "  SanDisk ");
    EXPECT_EQ(field(d.bytes, n, Field::product), "Cruzer Blade    ");
    EXPECT_EQ(field(d.bytes, n, Field::serial), "4C530001230101115383");
}

TEST(StorageDescriptor, AbsentAndEmptyTexts) {
    Descriptor d = make(nullptr, "", nullptr);
    const std::size_t n = d.bytes.size();
    EXPECT_EQ(field(d.bytes, n, Field::vendor), "");
    EXPECT_EQ(field(d.bytes, n, Field::product), "");
    EXPECT_EQ(field(d.bytes, n, Field::serial), "");
    // An empty text at the last byte of the block: its NUL is the block's last byte.
    EXPECT_EQ(d.bytes[d.product], 0);
    EXPECT_EQ(d.product, n - 1);
}

TEST(StorageDescriptor, OffsetsOutsideTheReturnedBytes) {
    Descriptor d = make("VEND", "PROD", "SER");
    const std::size_t n = d.bytes.size();
    struct Row {
        const char* name;
        std::size_t field;
        std::uint32_t offset;
        std::size_t returned;
        Field read;
        const char* expected;
    };
    const Row rows[] = {
        {"offset at the returned length", 12, static_cast<std::uint32_t>(n), n, Field::vendor, ""},
        {"offset past the block", 16, 0x10000u, n, Field::product, ""},
        {"offset of all ones", 24, 0xFFFFFFFFu, n, Field::serial, ""},
        {"offset inside the block, past what was returned", 24, d.serial, d.serial, Field::serial, ""},
        {"offset inside the header still reads within the block", 12, 1, n, Field::vendor, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::uint8_t> b = d.bytes;
        put32(b, r.field, r.offset);
        EXPECT_EQ(field(b, r.returned, r.read), r.expected);
    }
}

TEST(StorageDescriptor, TextsWithoutTheirNul) {
    Descriptor d = make("VEND", "PROD", "SERIAL");
    // The serial is last: cut the block before its NUL, so it runs to the block's end.
    std::vector<std::uint8_t> cut(d.bytes.begin(), d.bytes.end() - 1);
    EXPECT_EQ(field(cut, cut.size(), Field::serial), "");
    EXPECT_EQ(field(cut, cut.size(), Field::vendor), "VEND");
    // The device says it filled fewer bytes than the block: a NUL beyond them does not count.
    EXPECT_EQ(field(d.bytes, d.serial + 3, Field::serial), "");
    EXPECT_EQ(field(d.bytes, d.serial + 7, Field::serial), "SERIAL");
}

TEST(StorageDescriptor, ReturnedCountBeyondTheBlockIsCut) {
    Descriptor d = make("VEND", "PROD", "SERIAL");
    std::vector<std::uint8_t> cut(d.bytes.begin(), d.bytes.end() - 1);  // serial without NUL
    EXPECT_EQ(field(cut, 0x100000, Field::serial), "");
    EXPECT_EQ(field(cut, 0x100000, Field::product), "PROD");
}

TEST(StorageDescriptor, OffsetFieldsNotReturned) {
    Descriptor d = make("VEND", "PROD", "SERIAL");
    struct Row {
        std::size_t returned;
        const char *vendor, *product, *serial;
    };
    // Each offset field counts only when all four of its bytes were returned.
    const Row rows[] = {
        {0, "", "", ""},
        {8, "", "", ""},
        {15, "", "", ""},
        {16, "", "", ""},  // the vendor offset points past the 16 bytes returned
        {d.bytes.size(), "VEND", "PROD", "SERIAL"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "returned " << r.returned);
        EXPECT_EQ(field(d.bytes, r.returned, Field::vendor), r.vendor);
        EXPECT_EQ(field(d.bytes, r.returned, Field::product), r.product);
        EXPECT_EQ(field(d.bytes, r.returned, Field::serial), r.serial);
    }
    // A block smaller than the offset fields themselves.
    std::vector<std::uint8_t> tiny(20, 0);
    put32(tiny, 12, 16);
    EXPECT_EQ(field(tiny, tiny.size(), Field::serial), "");
    EXPECT_EQ(ov::storage::field_text(nullptr, 100, 100, Field::vendor), "");
}

TEST(StorageDescriptor, HighBytesKept) {
    Descriptor d = make("\xC4\xD6\xDC", "\x81\x40", "\x01\x7F");
    const std::size_t n = d.bytes.size();
    EXPECT_EQ(field(d.bytes, n, Field::vendor), "\xC4\xD6\xDC");
    EXPECT_EQ(field(d.bytes, n, Field::product), "\x81\x40");
    EXPECT_EQ(field(d.bytes, n, Field::serial), "\x01\x7F");
}
