// The one writer of capital hexadecimal digits: the codes in failure messages and
// ovDecimalToHex's answers. A piece of its own below the text rules and the failures, which
// both stand on it.
#pragma once

#include <cstdint>
#include <string>

namespace ov {

// The value's hexadecimal digits in capitals, without leading zeros ("0", "FF", "80040154").
inline std::string hex_digits(std::uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    char text[8];
    char* at = text + sizeof text;
    do {
        *--at = kDigits[value & 0xF];
        value >>= 4;
    } while (value);
    return std::string(at, static_cast<std::size_t>(text + sizeof text - at));
}

}  // namespace ov
