// The answers of a storage device to the standard device property query, read from bytes
// that the device's driver filled: every length and offset in them is checked against the
// bytes actually returned before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ov::storage {

// The query record (property 0, the device; query type 0, the standard answer; one
// additional-parameter byte and padding): all zero. The answer is written over it.
inline constexpr std::size_t kQueryLength = 12;
// Version and Size: what the first, short call returns.
inline constexpr std::size_t kHeaderLength = 8;
// The fixed part of the device descriptor, up to its raw device properties.
inline constexpr std::size_t kDescriptorFixedLength = 36;

// The identity texts, by the position of their offset field within the descriptor.
enum class Field : std::size_t { vendor = 12, product = 16, serial = 24 };

// The descriptor's full length from the header of the first answer (`size` bytes, of which
// the device filled `returned`; a count beyond the block is cut to it). Nothing when the
// filled bytes do not hold the whole header or announce a descriptor shorter than its fixed
// part: the query has then failed.
std::optional<std::uint32_t> descriptor_size(const std::uint8_t* answer, std::size_t size, std::size_t returned);

// One identity text of the descriptor in `block` (`size` bytes, of which the device filled
// `returned`; a count beyond the block is cut to it): the bytes from the field's offset up
// to their NUL. Empty when the offset is 0, when the offset field or the offset itself is
// not within the filled bytes, or when no NUL follows within them.
std::string field_text(const std::uint8_t* block, std::size_t size, std::size_t returned, Field field);

}  // namespace ov::storage
