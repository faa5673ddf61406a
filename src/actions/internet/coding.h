// The byte codings of the Internet actions: URL percent-encoding and Base64 (RFC 4648
// alphabet, "=" padding, one single line). Texts are 8-bit bytes; nothing is converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov::coding {

// URL: A-Z, a-z, 0-9, "-", "." and "_" stay; every other byte becomes "%" and two capital
// hexadecimal digits.
// Throws std::length_error when the result cannot be held.
std::string url_encode(std::string_view text);
// Length of the encoding of n bytes of which `escaped` are escaped (n + 2 * escaped), or
// nullopt when it would exceed `limit`.
std::optional<std::size_t> url_encoded_size(std::size_t n, std::size_t escaped, std::size_t limit);
// "%" takes the one or two characters after it (two where the text has them) as a
// hexadecimal byte; "+" stays "+". nullopt when an escape does not read: a "%" at the end,
// or a character after it that is no hexadecimal digit.
std::optional<std::string> url_decode(std::string_view text);

// Base64 text length for n bytes (4 per started group of 3), or nullopt when it would
// exceed `limit`.
std::optional<std::size_t> base64_encoded_size(std::uint64_t n, std::size_t limit);
// Writes base64_encoded_size(n) characters at out. `in` may lie apart from out, or at
// out + encoded size - n: the encoding then runs in place, every group read before the
// characters that overwrite it are written.
void base64_encode(const char* in, std::size_t n, char* out);
// Throws std::length_error when the text cannot be held.
std::string base64_encode(std::string_view bytes);

// Base64 input: groups of four characters of the alphabet; CR, LF, tab and blank are skipped
// wherever they stand. The last complete group may end in "=" or "==" (2 or 1 bytes); after
// it nothing but skipped characters may follow. An incomplete last group (1 to 3
// characters) is ignored. Any other byte, and "=" anywhere else, makes the input invalid.
//
// The most bytes a text of n characters decodes to.
constexpr std::size_t base64_decoded_bound(std::size_t n) { return n / 4 * 3; }
struct Base64Step {
    std::size_t written;  // bytes written into out
    bool valid;           // false: the text is invalid; decoding stopped there
};
// Decodes from `pos` on into out, never more than `cap` bytes and only whole groups, and
// advances pos past what it decoded (to text.size() at the end). Call again with the same
// pos to go on; with cap of at least 3 every call makes progress.
Base64Step base64_decode_some(std::string_view text, std::size_t& pos, char* out, std::size_t cap);
// The whole decoding, or nullopt for invalid input.
std::optional<std::string> base64_decode(std::string_view text);
// Whether the whole text decodes (the same rules), found without holding its bytes, so that
// a file is touched only for a text that is known to decode.
bool base64_valid(std::string_view text);

}  // namespace ov::coding
