// Whole numbers in binary, hexadecimal and Roman notation. Numbers are 32-bit signed;
// binary and hexadecimal carry the two's-complement pattern of negative ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov::conversions {

// The 32 bits, highest first, without the leading groups of eight zeros (at least one group).
std::string to_binary(std::int32_t n);
// Each "1" adds 2 to the power (its place from the right, modulo 32); other characters add
// nothing; the sum wraps around in 32 bits.
std::int32_t from_binary(std::string_view text);
// The unsigned pattern in upper-case hexadecimal, no leading zeros, no prefix.
std::string to_hex(std::int32_t n);
// Up to 255 characters of hexadecimal digits read strictly; throws ov::Failure
// "'$<text>' is not a valid integer value".
std::int32_t from_hex(std::string_view text);
// Roman numerals; 0 and below give the empty text, every thousand one M.
std::string to_roman(std::int32_t n);
// Lenient reading: pairs with a greater second letter subtract, anything else adds; an
// optional leading "-"; any character that is not one of IVXLCDM (either case) gives 0.
std::int32_t from_roman(std::string_view text);

}  // namespace ov::conversions
