// The layout of icon files (.ico), read from untrusted bytes: the directory of images and
// the bounds of each image. No system call is made here; the Windows side hands the image
// it chose to the system only after these checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov::icon {

// One row of the directory, as stored (16 bytes).
struct Entry {
    std::uint8_t width = 0, height = 0;  // 0 stands for 256
    std::uint8_t colours = 0, reserved = 0;
    std::uint16_t planes = 0, bit_count = 0;
    std::uint32_t size = 0, offset = 0;  // the image's bytes within the file
};

// The directory of an icon file: reserved word 0, type 1 (an icon, not a cursor), at least
// one entry, every entry within the bytes. Nothing for anything else.
std::optional<std::vector<Entry>> read_directory(const std::uint8_t* data, std::size_t size);

// Whether the entry's image lies within the bytes and is either a PNG stream or an
// uncompressed DIB whose header, colour table, colour rows and mask rows all lie inside it.
bool image_fits(const std::uint8_t* data, std::size_t size, const Entry& entry);

// The directory in the form of an icon group resource (14-byte rows, ids 1 to n), the form
// in which the system chooses the image it would show.
std::vector<std::uint8_t> group_directory(const std::vector<Entry>& entries);

}  // namespace ov::icon
