#include "actions/files/storage_descriptor.h"

#include <algorithm>
#include <cstring>

#include "support/little_endian.h"

namespace ov::storage {

std::optional<std::uint32_t> descriptor_size(const std::uint8_t* answer, std::size_t size, std::size_t returned) {
    if (!answer || std::min(size, returned) < kHeaderLength) return std::nullopt;
    const std::uint32_t length = le::get32(answer + 4);
    if (length < kDescriptorFixedLength) return std::nullopt;
    return length;
}

std::string field_text(const std::uint8_t* block, std::size_t size, std::size_t returned, Field field) {
    if (!block) return std::string();
    const std::size_t filled = std::min(size, returned);
    const auto at = static_cast<std::size_t>(field);
    if (filled < at + 4) return std::string();
    const std::uint32_t offset = le::get32(block + at);
    if (offset == 0 || offset >= filled) return std::string();
    const auto* text = block + offset;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(text, 0, filled - offset));
    if (!nul) return std::string();
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(nul - text));
}

}  // namespace ov::storage
