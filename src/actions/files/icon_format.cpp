#include "actions/files/icon_format.h"

#include "support/little_endian.h"

#include <algorithm>
#include <cstring>

namespace ov::icon {

namespace {
using le::get16;
using le::get32;

std::uint64_t stride(std::uint64_t width, unsigned bits) { return ((width * bits + 31) / 32) * 4; }

constexpr std::size_t kInfoHeader = 40;    // BITMAPINFOHEADER
constexpr std::uint32_t kUncompressed = 0;  // BI_RGB
// Larger than any icon a display shows; keeps every size computation far from overflow.
constexpr std::int32_t kMaxSide = 4096;
}  // namespace

std::optional<std::vector<Entry>> read_directory(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 6 || get16(data) != 0 || get16(data + 2) != 1) return std::nullopt;
    const std::size_t count = get16(data + 4);
    if (count == 0 || size - 6 < 16 * count) return std::nullopt;
    std::vector<Entry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = data + 6 + 16 * i;
        Entry& e = entries[i];
        e.width = p[0];
        e.height = p[1];
        e.colours = p[2];
        e.reserved = p[3];
        e.planes = get16(p + 4);
        e.bit_count = get16(p + 6);
        e.size = get32(p + 8);
        e.offset = get32(p + 12);
    }
    return entries;
}

bool image_fits(const std::uint8_t* data, std::size_t size, const Entry& entry) {
    if (!data || entry.offset > size || entry.size > size - entry.offset || entry.size < 8) return false;
    const std::uint8_t* image = data + entry.offset;
    const std::size_t length = entry.size;
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (std::memcmp(image, png, 8) == 0) return true;  // the system's decoder keeps to the length

    if (length < kInfoHeader) return false;
    const std::uint32_t header = get32(image);
    const auto width = static_cast<std::int32_t>(get32(image + 4));
    const auto height = static_cast<std::int32_t>(get32(image + 8));  // colour rows and mask rows
    const std::uint16_t planes = get16(image + 12);
    const std::uint16_t bits = get16(image + 14);
    const std::uint32_t compression = get32(image + 16);
    const std::uint32_t used = get32(image + 32);
    if (header < kInfoHeader || header > length) return false;
    if (width <= 0 || width > kMaxSide || height <= 0 || height > 2 * kMaxSide || planes != 1) return false;
    if (compression != kUncompressed) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // The colour table as the system counts it: the stated number up to 256, else a full
    // table for the palette depths.
    const std::uint64_t colours = used ? std::min<std::uint32_t>(used, 256) : (bits <= 8 ? (1u << bits) : 0);
    const std::uint64_t rows = static_cast<std::uint64_t>(height) / 2;
    const std::uint64_t need =
        header + colours * 4 + stride(static_cast<std::uint64_t>(width), bits) * rows + stride(static_cast<std::uint64_t>(width), 1) * rows;
    return rows > 0 && need <= length;
}

std::vector<std::uint8_t> group_directory(const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> out;
    out.reserve(6 + 14 * entries.size());
    le::append16(out, 0);
    le::append16(out, 1);
    le::append16(out, static_cast<std::uint16_t>(entries.size()));
    std::uint16_t id = 0;
    for (const Entry& e : entries) {
        out.push_back(e.width);
        out.push_back(e.height);
        out.push_back(e.colours);
        out.push_back(e.reserved);
        le::append16(out, e.planes);
        le::append16(out, e.bit_count);
        le::append32(out, e.size);
        le::append16(out, ++id);
    }
    return out;
}

}  // namespace ov::icon
