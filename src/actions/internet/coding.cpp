#include "actions/internet/coding.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace ov::coding {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

constexpr int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Every 12-bit value as its two Base64 characters, the first in the low byte (both halves
// of a group are then one 32-bit store on this little-endian machine).
constexpr auto kPairs = [] {
    std::array<std::uint16_t, 4096> t{};
    for (int v = 0; v < 4096; ++v)
        t[v] = static_cast<std::uint16_t>(static_cast<unsigned char>(kAlphabet[v >> 6]) |
                                          (static_cast<unsigned char>(kAlphabet[v & 63]) << 8));
    return t;
}();

// Character classes of Base64 input.
enum : std::uint8_t { kSkip = 64, kPad = 65, kBad = 66 };
constexpr auto kValue = [] {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kBad;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    t['\r'] = t['\n'] = t['\t'] = t[' '] = kSkip;
    t['='] = kPad;
    return t;
}();

// The value of a character already shifted to its place in a group of four; anything but
// the alphabet is at least 1 << 24, so one comparison tells a plain group.
constexpr std::uint32_t kNotPlain = 1u << 24;
constexpr auto make_shifted(int shift) {
    std::array<std::uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = kValue[c] < 64 ? static_cast<std::uint32_t>(kValue[c]) << shift : kNotPlain;
    return t;
}
constexpr auto kShift18 = make_shifted(18);
constexpr auto kShift12 = make_shifted(12);
constexpr auto kShift6 = make_shifted(6);
constexpr auto kShift0 = make_shifted(0);

// Three bytes at p as one big-endian 24-bit value (reads a fourth byte, which must exist).
[[gnu::always_inline]] inline std::uint32_t load24(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v) >> 8;
}

// Four characters of one group; 24 bits of value, or at least kNotPlain.
[[gnu::always_inline]] inline std::uint32_t group_value(const unsigned char* p) {
    return kShift18[p[0]] | kShift12[p[1]] | kShift6[p[2]] | kShift0[p[3]];
}

// The group's three bytes and one more, which the next group overwrites.
[[gnu::always_inline]] inline void store24(char* out, std::uint32_t v) {
    std::uint32_t be = __builtin_bswap32(v << 8);
    std::memcpy(out, &be, 4);
}

[[gnu::always_inline]] inline std::uint32_t encode_group(std::uint32_t v) {
    return kPairs[v >> 12] | (static_cast<std::uint32_t>(kPairs[v & 0xFFF]) << 16);
}

inline unsigned char byte_at(std::string_view t, std::size_t i) { return static_cast<unsigned char>(t[i]); }

}  // namespace

std::optional<std::size_t> url_encoded_size(std::size_t n, std::size_t escaped, std::size_t limit) {
    if (escaped > n || n > limit || escaped > (limit - n) / 2) return std::nullopt;
    return n + 2 * escaped;
}

std::string url_encode(std::string_view text) {
    // Sized with a check: at three bytes an escape, the length of a text of more than a third
    // of a 32-bit size would wrap around.
    std::size_t escaped = 0;
    for (unsigned char c : text) escaped += is_unreserved(c) ? 0 : 1;
    std::string out;
    auto size = url_encoded_size(text.size(), escaped, out.max_size());
    if (!size) throw std::length_error("url_encode");
    out.resize(*size);
    char* w = out.data();
    for (unsigned char c : text) {
        if (is_unreserved(c)) {
            *w++ = static_cast<char>(c);
        } else {
            *w++ = '%';
            *w++ = kHexDigits[c >> 4];
            *w++ = kHexDigits[c & 15];
        }
    }
    return out;
}

std::optional<std::string> url_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            std::size_t next = text.find('%', i);
            if (next == std::string_view::npos) next = text.size();
            out.append(text.substr(i, next - i));
            i = next;
            continue;
        }
        std::size_t digits = text.size() - i - 1 < 2 ? text.size() - i - 1 : 2;
        if (digits == 0) return std::nullopt;
        int value = 0;
        for (std::size_t k = 1; k <= digits; ++k) {
            int d = hex_value(byte_at(text, i + k));
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        out += static_cast<char>(value);
        i += 1 + digits;
    }
    return out;
}

std::optional<std::size_t> base64_encoded_size(std::uint64_t n, std::size_t limit) {
    std::uint64_t groups = n / 3 + (n % 3 != 0);
    if (groups > limit / 4) return std::nullopt;
    return static_cast<std::size_t>(groups * 4);
}

void base64_encode(const char* in, std::size_t n, char* out) {
    const auto* s = reinterpret_cast<const unsigned char*>(in);
    std::size_t groups = n / 3, g = 0;
    // Four groups a round, all read before any is written (the in-place case); every
    // 24-bit load reads one byte past its group, so the last group is left to the next loop.
    for (; g + 4 < groups; g += 4, s += 12, out += 16) {
        std::uint32_t a = encode_group(load24(s)), b = encode_group(load24(s + 3));
        std::uint32_t c = encode_group(load24(s + 6)), d = encode_group(load24(s + 9));
        std::memcpy(out, &a, 4);
        std::memcpy(out + 4, &b, 4);
        std::memcpy(out + 8, &c, 4);
        std::memcpy(out + 12, &d, 4);
    }
    for (; g < groups; ++g, s += 3, out += 4) {
        std::uint32_t v = encode_group((std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2]);
        std::memcpy(out, &v, 4);
    }
    std::size_t rest = n - groups * 3;
    if (rest == 0) return;
    std::uint32_t v = std::uint32_t{s[0]} << 16;
    if (rest == 2) v |= std::uint32_t{s[1]} << 8;
    out[0] = kAlphabet[v >> 18];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    auto size = base64_encoded_size(bytes.size(), out.max_size());
    if (!size) throw std::length_error("base64_encode");
    out.resize(*size);
    base64_encode(bytes.data(), bytes.size(), out.data());
    return out;
}

Base64Step base64_decode_some(std::string_view text, std::size_t& pos, char* out, std::size_t cap) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t w = 0, i = pos, n = text.size();
    for (;;) {
        // Plain groups, four a round; each store writes one byte more than its group.
        while (i + 16 <= n && cap - w >= 13) {
            std::uint32_t a = group_value(s + i), b = group_value(s + i + 4);
            std::uint32_t c = group_value(s + i + 8), d = group_value(s + i + 12);
            if ((a | b | c | d) >= kNotPlain) break;
            store24(out + w, a);
            store24(out + w + 3, b);
            store24(out + w + 6, c);
            store24(out + w + 9, d);
            w += 12;
            i += 16;
        }
        while (i + 4 <= n && cap - w >= 4) {
            std::uint32_t v = group_value(s + i);
            if (v >= kNotPlain) break;
            store24(out + w, v);
            w += 3;
            i += 4;
        }
        // Line breaks between groups: step over them and go on the fast way.
        std::size_t start = i;
        while (i < n && kValue[s[i]] == kSkip) ++i;
        if (i != start && i + 4 <= n && cap - w >= 4 && group_value(s + i) < kNotPlain) continue;
        // One group the slow way: skipped characters inside it, padding, a wrong byte, the end.
        std::size_t j = i;
        std::uint32_t acc = 0;
        int got = 0, pads = 0;
        while (j < n && got < 4) {
            std::uint8_t v = kValue[s[j++]];
            if (v == kSkip) continue;
            if (v == kBad) return {w, false};
            if (v == kPad) {
                if (got < 2) return {w, false};
                ++pads;
            } else if (pads) {
                return {w, false};  // a character of the alphabet after "="
            }
            acc = (acc << 6) | (v < 64 ? v : 0);
            ++got;
        }
        if (got < 4) {  // the end, or an incomplete last group, which is ignored
            pos = n;
            return {w, true};
        }
        std::size_t bytes = static_cast<std::size_t>(3 - pads);
        if (cap - w < bytes) {
            pos = i;
            return {w, true};
        }
        for (std::size_t k = 0; k < bytes; ++k) out[w + k] = static_cast<char>(acc >> (16 - 8 * k));
        w += bytes;
        i = j;
        if (pads) {  // the padded group ends the text: only skipped characters may follow
            for (; j < n; ++j)
                if (kValue[s[j]] != kSkip) return {w, false};
            pos = n;
            return {w, true};
        }
    }
}

std::optional<std::string> base64_decode(std::string_view text) {
    std::string out(base64_decoded_bound(text.size()), '\0');
    std::size_t pos = 0;
    Base64Step step = base64_decode_some(text, pos, out.data(), out.size());
    if (!step.valid) return std::nullopt;
    out.resize(step.written);
    return out;
}

bool base64_valid(std::string_view text) {
    char scratch[3 * 1024];
    std::size_t pos = 0;
    while (pos < text.size())
        if (!base64_decode_some(text, pos, scratch, sizeof scratch).valid) return false;
    return true;
}

}  // namespace ov::coding
