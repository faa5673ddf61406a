#include "frame/text.h"

#include <cstring>
#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "frame/cpu.h"
#include "frame/failure.h"
#include "frame/message.h"
#include "frame/string_ids.h"
#include "frame/sys.h"

namespace ov {

namespace {
#if defined(__i386__) || defined(__x86_64__)
// Aligned 16-byte loads never cross a page boundary, so none touches a page the text does
// not reach, though it may read bytes past the terminator within the text's last page.
__attribute__((target("sse2"), no_sanitize("address"))) std::size_t length_sse2(const char* text) {
    const auto start = reinterpret_cast<std::uintptr_t>(text);
    const char* p = reinterpret_cast<const char*>(start & ~std::uintptr_t{15});
    const __m128i zero = _mm_setzero_si128();
    // The first block, without the bytes before the text.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero)));
    mask >>= start & 15;
    if (mask) return static_cast<std::size_t>(__builtin_ctz(mask));
    for (;;) {
        p += 16;
        mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero)));
        if (mask) return static_cast<std::size_t>(p + __builtin_ctz(mask) - text);
    }
}
#endif
}  // namespace

std::size_t text_length(const char* text) {
#if defined(__i386__) || defined(__x86_64__)
    if (cpu_has_sse2()) return length_sse2(text);
#endif
    return std::strlen(text);
}

std::string_view trim_left(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && is_blank_char(static_cast<unsigned char>(t[i]))) ++i;
    return t.substr(i);
}

std::string_view trim_right(std::string_view t) {
    std::size_t n = t.size();
    while (n > 0 && is_blank_char(static_cast<unsigned char>(t[n - 1]))) --n;
    return t.substr(0, n);
}

std::string_view trim(std::string_view t) { return trim_right(trim_left(t)); }

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<std::int32_t> read_int(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    if (i >= t.size()) return std::nullopt;

    bool hex = false;
    if (t[i] == '$' || t[i] == 'x' || t[i] == 'X') {
        hex = true;
        ++i;
    } else if (t[i] == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= t.size()) return std::nullopt;

    if (hex) {
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < t.size(); ++i) {
            int d = hex_value(t[i]);
            if (d < 0) return std::nullopt;
            if (value != 0 || d != 0) ++significant;
            if (significant > 8) return std::nullopt;
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
        if (negative) value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
        value = value * 10 + (t[i] - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t read_int(std::string_view text, std::int32_t fallback) {
    auto v = read_int(text);
    return v ? *v : fallback;
}

std::int32_t read_int_strict(std::string_view text) {
    auto v = read_int(text);
    if (!v) throw Failure(message(MsgNotAnInteger, text));
    return *v;
}

bool read_bool(std::string_view t) {
    std::string lower(t);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "1" || lower == "true" || lower == "checked";
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

std::vector<std::string_view> split(std::string_view sep, std::string_view text) {
    std::vector<std::string_view> pieces;
    if (sep.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(sep, from)) != std::string_view::npos; from = at + sep.size())
        pieces.push_back(text.substr(from, at - from));
    pieces.push_back(text.substr(from));
    return pieces;
}

std::string guid_text() { return sys::new_guid_text(); }

}  // namespace ov
