// The text rules behind the string actions, free of the host: quoting, slicing, repetition,
// reversal and filtering. Texts that are walked by ANSI characters must be readable one
// byte past their end (see ansi_chars.h); the host's texts and std::string always are.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ov::strings {

// q, the text with every q character doubled, q.
std::string quote_text(std::string_view text, char q);
// The text read as a q-quoted literal; see the rules in the source.
std::string dequote_text(std::string_view text, char q);
// The characters in reverse order; the bytes of a double-byte character keep their order.
std::string reversed(std::string_view text);
// count bytes from position start (1-based): a start below 1 counts as 1 without shortening
// the count, a start past the end or a negative count gives the empty text.
std::string_view slice(std::string_view text, std::int64_t start, std::int64_t count);
// count copies; throws std::length_error when the result could not be a text at all.
std::string repeated(std::string_view text, std::int32_t count);
// The largest result repeated() will build.
constexpr std::size_t kMaxTextSize = 0x7FFFFFFF;

// A set of bytes, and the bytes of text that are in it, in order.
using ByteSet = std::array<bool, 256>;
ByteSet byte_set(std::string_view members);
std::string keep_bytes(std::string_view text, const ByteSet& set);
// The characters of text that are one byte and in the set, in order: a double-byte character
// is no byte of the set, whatever its bytes are.
std::string keep_single_bytes(std::string_view text, const ByteSet& set);
const ByteSet& letters();
const ByteSet& digits();
const ByteSet& letters_and_digits();

// The tests of the beginning and the ending, with the user's locale deciding equality.
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);

}  // namespace ov::strings
