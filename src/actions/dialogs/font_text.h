// The font text: how a publication describes a font to the font dialog, and how the
// dialog's choice comes back. Input pieces are joined by "|": face|size|colour[|style].
// The result is five variables: colour, face, size, style text, character-set name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov::font {

// LOGFONT's face buffer holds 32 characters with its terminating zero.
inline constexpr std::size_t kMaxFaceLength = 31;

enum Style : unsigned {
    kBold = 1,
    kItalic = 2,
    kUnderline = 4,
    kStrikeout = 8,
};

// What a font text with at least three pieces sets.
struct FontText {
    std::string face;         // at most kMaxFaceLength bytes; empty keeps the default face
    std::int32_t size = 10;   // points
    std::uint32_t colour = 0; // as the host colour text reads it
    unsigned style = 0;       // Style bits
};

// Nothing for a text of fewer than three pieces (the dialog starts from the default font).
// The style is taken only from a text of exactly four pieces.
std::optional<FontText> read_font_text(std::string_view text);

// Each of "Bold", "Italic", "Underline", "Strikeout" found anywhere, letter case significant.
unsigned read_style(std::string_view text);
// The words of the set styles in that order joined by "+"; empty for a plain font.
std::string style_text(unsigned style);

// The name of a character-set code; "DEFAULT_CHARSET" for any code without a name of its own.
const char* charset_name(std::int32_t code);

// a * b / c rounded to the nearest integer, halves away from zero, as the system's MulDiv:
// -1 when c is 0 or the result does not fit in 32 bits (beyond +-2147483647).
std::int32_t mul_div(std::int32_t a, std::int32_t b, std::int32_t c);
// A size in points as a font height (negative: character height) at pixels_per_inch, and back.
std::int32_t height_from_size(std::int32_t size, std::int32_t pixels_per_inch);
std::int32_t size_from_height(std::int32_t height, std::int32_t pixels_per_inch);

}  // namespace ov::font
