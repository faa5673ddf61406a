// Text rules shared by all actions: the length of a zero-terminated text, trimming, number and
// yes/no readings, list splitting, decimal text, GUID text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// The length of a zero-terminated text. A parameter may hold many megabytes, and the C
// library's loop is slow on some systems: this one takes 16 bytes a step where the processor
// has SSE2.
std::size_t text_length(const char* text);

// Characters 0..32 are blanks for trimming.
inline bool is_blank_char(unsigned char c) { return c <= 32; }
std::string_view trim(std::string_view text);
std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);
inline bool is_blank(std::string_view text) { return trim(text).empty(); }

// Integer text: optional leading spaces (code 32 only), optional sign, then decimal digits
// within 32-bit signed range, or $ / x / X / 0x / 0X and at most eight significant hex digits
// taken as a 32-bit pattern. Nothing may follow.
std::optional<std::int32_t> read_int(std::string_view text);
std::int32_t read_int(std::string_view text, std::int32_t fallback);
// Throws Failure "'<text>' is not a valid integer value".
std::int32_t read_int_strict(std::string_view text);

// "1", "true" or "checked", letters A-Z compared without case; nothing else is true.
bool read_bool(std::string_view text);

std::string decimal(std::int64_t value);

// n occurrences of the separator give n + 1 pieces; an empty separator gives the whole text.
std::vector<std::string_view> split(std::string_view separator, std::string_view text);

// A new GUID in its 38-character registry form.
std::string guid_text();

}  // namespace ov
