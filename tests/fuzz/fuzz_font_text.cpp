// The font text and the style words: any text reads without harm, the face never outgrows
// its buffer, and every style text written reads back as the same styles.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/dialogs/font_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    if (auto f = ov::font::read_font_text(text)) {
        if (f->face.size() > ov::font::kMaxFaceLength) std::abort();
        if (f->style > 15u) std::abort();
        if (text.find('|') == std::string::npos) std::abort();
    }
    unsigned style = ov::font::read_style(text);
    if (style > 15u || ov::font::read_style(ov::font::style_text(style)) != style) std::abort();
    if (size >= 12) {
        std::int32_t a, b, c;
        __builtin_memcpy(&a, data, 4);
        __builtin_memcpy(&b, data + 4, 4);
        __builtin_memcpy(&c, data + 8, 4);
        std::int32_t q = ov::font::mul_div(a, b, c);
        if (c != 0 && q != -1) {
            // Within half a divisor of the exact quotient.
            __int128 exact = static_cast<__int128>(a) * b;
            __int128 diff = static_cast<__int128>(q) * c - exact;
            if (diff < 0) diff = -diff;
            __int128 ac = c < 0 ? -static_cast<__int128>(c) : c;
            if (2 * diff > ac) std::abort();
        }
        (void)ov::font::height_from_size(a, b);
        (void)ov::font::size_from_height(a, b);
    }
    return 0;
}
