#include "coding.h"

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

// Every 12-bit value as its two Base64 characters: one lookup per half group.
constexpr auto kPairs = [] {
    std::array<char, 4096 * 2> t{};
    for (int v = 0; v < 4096; ++v) {
        t[2 * v] = kAlphabet[v >> 6];
        t[2 * v + 1] = kAlphabet[v & 63];
    }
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

inline unsigned char byte_at(std::string_view t, std::size_t i) { return static_cast<unsigned char>(t[i]); }

}  // namespace

std::string url_encode(std::string_view text) {
    std::size_t size = 0;
    for (unsigned char c : text) size += is_unreserved(c) ? 1 : 3;
    std::string out(size, '\0');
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
    std::size_t groups = n / 3;
    for (std::size_t g = 0; g < groups; ++g, s += 3, out += 4) {
        std::uint32_t v = (std::uint32_t{s[0]} << 16) | (std::uint32_t{s[1]} << 8) | s[2];
        // Both halves are read before anything is written (the in-place case).
        char a = kPairs[2 * (v >> 12)], b = kPairs[2 * (v >> 12) + 1];
        char c = kPairs[2 * (v & 0xFFF)], d = kPairs[2 * (v & 0xFFF) + 1];
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out[3] = d;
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

Base64Scan base64_scan(std::string_view text) {
    Base64Scan scan;
    std::size_t groups = 0;   // complete groups without padding
    int in_group = 0;         // characters of the current group so far
    int pads = 0;             // "=" in the current group
    bool closed = false;      // a padded group is complete: only skipped characters may follow
    std::size_t i = 0, n = text.size();
    while (i < n) {
        // Whole plain groups at once.
        if (in_group == 0 && !closed && i + 4 <= n &&
            (kShift18[byte_at(text, i)] | kShift12[byte_at(text, i + 1)] | kShift6[byte_at(text, i + 2)] |
             kShift0[byte_at(text, i + 3)]) < kNotPlain) {
            ++groups;
            i += 4;
            continue;
        }
        std::uint8_t v = kValue[byte_at(text, i++)];
        if (v == kSkip) continue;
        if (v == kBad || closed) return scan;
        if (v == kPad) {
            if (in_group < 2) return scan;
            ++pads;
        } else if (pads) {
            return scan;  // a character of the alphabet after "="
        }
        if (++in_group == 4) {
            in_group = 0;
            if (pads) {
                closed = true;
            } else {
                ++groups;
            }
        }
    }
    scan.valid = true;
    scan.size = groups * 3 + (closed ? static_cast<std::size_t>(3 - pads) : 0);
    return scan;
}

std::size_t base64_decode_some(std::string_view text, std::size_t& pos, char* out, std::size_t cap) {
    std::size_t w = 0, i = pos, n = text.size();
    for (;;) {
        while (i + 4 <= n && cap - w >= 3) {
            std::uint32_t v = kShift18[byte_at(text, i)] | kShift12[byte_at(text, i + 1)] |
                              kShift6[byte_at(text, i + 2)] | kShift0[byte_at(text, i + 3)];
            if (v >= kNotPlain) break;
            out[w] = static_cast<char>(v >> 16);
            out[w + 1] = static_cast<char>(v >> 8);
            out[w + 2] = static_cast<char>(v);
            w += 3;
            i += 4;
        }
        // One group the slow way: skipped characters inside it, or its padding.
        std::size_t j = i;
        std::uint32_t acc = 0;
        int got = 0, pads = 0;
        while (j < n && got < 4) {
            std::uint8_t v = kValue[byte_at(text, j++)];
            if (v == kSkip) continue;
            acc <<= 6;
            if (v == kPad) {
                ++pads;
            } else {
                acc |= v;
            }
            ++got;
        }
        if (got < 4) {  // the end, or an incomplete last group, which is ignored
            pos = n;
            return w;
        }
        std::size_t bytes = static_cast<std::size_t>(3 - pads);
        if (cap - w < bytes) {
            pos = i;
            return w;
        }
        for (std::size_t k = 0; k < bytes; ++k) out[w + k] = static_cast<char>(acc >> (16 - 8 * k));
        w += bytes;
        i = j;
        if (pads) {
            pos = n;
            return w;
        }
    }
}

std::optional<std::string> base64_decode(std::string_view text) {
    Base64Scan scan = base64_scan(text);
    if (!scan.valid) return std::nullopt;
    std::string out(scan.size, '\0');
    std::size_t pos = 0;
    base64_decode_some(text, pos, out.data(), out.size());
    return out;
}

}  // namespace ov::coding
