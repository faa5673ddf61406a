// Base64 decoding of any text agrees with a plain reading of the rules (groups of four,
// CR LF tab and blank skipped, padding only to end the last complete group, an incomplete
// last group ignored, any other byte invalid); decoding in slices of any size gives the same
// bytes and never writes past a slice; the validity check agrees with decoding; any bytes survive encoding, also in place.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "actions/internet/coding.h"

namespace {

int value_of(char c) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = c ? std::strchr(alphabet, c) : nullptr;
    return at ? static_cast<int>(at - alphabet) : -1;
}

std::optional<std::string> reference_decode(const std::string& text) {
    std::string chars;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') continue;
        if (c != '=' && value_of(c) < 0) return std::nullopt;
        chars += c;
    }
    std::string out;
    std::size_t whole = chars.size() / 4 * 4;
    for (std::size_t g = 0; g < chars.size(); g += 4) {
        std::string group = chars.substr(g, 4);
        std::size_t eq = group.find('=');
        if (eq != std::string::npos) {
            if (eq < 2) return std::nullopt;
            if (group.find_first_not_of('=', eq) != std::string::npos) return std::nullopt;
            if (g + 4 < chars.size()) return std::nullopt;  // something follows a padded group
        }
        if (g >= whole) break;  // the incomplete last group
        unsigned v = 0;
        for (char c : group) v = v << 6 | (c == '=' ? 0 : value_of(c));
        std::size_t bytes = eq == std::string::npos ? 3 : eq - 1;
        for (std::size_t k = 0; k < bytes; ++k) out += static_cast<char>(v >> (16 - 8 * k));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ov::coding;
    if (size == 0) return 0;
    // The first byte picks the slice size; the rest is the text.
    std::size_t slice = 3 + data[0] % 29;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    auto whole = base64_decode(text);
    if (whole != reference_decode(text)) std::abort();
    if (whole && whole->size() > base64_decoded_bound(text.size())) std::abort();
    if (base64_valid(text) != whole.has_value()) std::abort();

    // In slices, each with a guard byte behind it.
    std::string out;
    std::vector<char> buf(slice + 1);
    std::size_t pos = 0;
    bool valid = true;
    for (std::size_t rounds = 0; pos < text.size() && valid; ++rounds) {
        if (rounds > text.size() + 1) std::abort();  // no progress
        buf[slice] = '\x5a';
        Base64Step step = base64_decode_some(text, pos, buf.data(), slice);
        if (step.written > slice || buf[slice] != '\x5a') std::abort();
        out.append(buf.data(), step.written);
        valid = step.valid;
    }
    if (valid != whole.has_value() || (whole && out != *whole)) std::abort();

    // Any bytes round-trip, also when they are encoded in place.
    std::string encoded = base64_encode(text);
    if (base64_decode(encoded) != text) std::abort();
    std::string in_place(encoded.size(), '\0');
    std::memcpy(in_place.data() + in_place.size() - text.size(), text.data(), text.size());
    base64_encode(in_place.data() + in_place.size() - text.size(), text.size(), in_place.data());
    if (in_place != encoded) std::abort();
    return 0;
}
