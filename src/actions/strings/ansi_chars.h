// Characters of the system's ANSI code page: one byte, or under a double-byte code page a
// lead byte and what follows it, as CharNextA steps. Texts handed to these helpers must be
// readable one byte past their end (a terminating zero, or more text), as CharNextA reads it.
#pragma once

#include <cstddef>
#include <string_view>

#include "frame/sys.h"

namespace ov::ansi {

// True when the code page has lead bytes, so that a character may span several bytes.
inline bool double_byte() { return sys::has_lead_bytes(); }

// The start of the character after the one at p, within [p, end): always past p, never past
// end (a lead byte at the very end of a text is a character of its own).
inline const char* next(const char* p, const char* end) {
    if (!sys::is_lead_byte(static_cast<unsigned char>(*p))) return p + 1;
    const char* n = sys::char_next(p);
    if (n <= p) return p + 1;
    return n > end ? end : n;
}

// True when byte i of text is not the first byte of a character (it follows a lead byte).
bool inside_char(std::string_view text, std::size_t i);

}  // namespace ov::ansi
