// Quoting and dequoting under a single-byte and a double-byte code page: against a
// reference by index under the single-byte one, round trips, and no read past the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/strings/string_rules.h"
#include "sys.h"
#include "sys_plain.h"

namespace {
std::string reference_dequote(const std::string& t, char q) {
    if (t.empty() || t[0] != q) return t;
    std::string content;
    bool closed = false;
    std::size_t i = 1;
    while (i < t.size()) {
        if (t[i] == q) {
            if (i + 1 < t.size() && t[i + 1] == q) {
                content += q;
                i += 2;
                continue;
            }
            closed = true;
            break;
        }
        content += t[i++];
    }
    bool ends_q = t.back() == q;
    if (closed) return content.empty() ? (ends_q ? std::string() : t) : content;
    return ends_q ? content : t;
}

void set_code_page(bool dbcs) {
    std::string lead;
    if (dbcs)
        for (int c = 0x81; c <= 0xFE; ++c) lead += static_cast<char>(c);
    ov::sys::plain_set_lead_bytes(lead);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool dbcs = data[0] & 1;
    const char q = static_cast<char>(data[1]);
    // A copy of exactly the text's size: ASan sees any read beyond its terminating zero.
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    set_code_page(dbcs);
    std::string quoted = ov::strings::quote_text(text, q);
    std::string dequoted = ov::strings::dequote_text(text, q);
    std::string reversed = ov::strings::reversed(text);
    if (reversed.size() != text.size()) std::abort();
    if (ov::strings::reversed(reversed) != text && !dbcs) std::abort();
    if (dequoted.size() > text.size()) std::abort();
    if (!dbcs) {
        if (dequoted != reference_dequote(text, q)) std::abort();
        if (ov::strings::dequote_text(quoted, q) != text) std::abort();
    } else if (!ov::sys::is_lead_byte(static_cast<unsigned char>(q))) {
        // A round trip holds unless the quote is itself a lead byte (it then pairs with what
        // follows it) or the text ends in a lone lead byte (which pairs with the closing quote).
        bool lone_lead_at_end = false;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = ov::sys::is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
            if (i + n == text.size() && n == 1 && ov::sys::is_lead_byte(static_cast<unsigned char>(text[i])))
                lone_lead_at_end = true;
            i += n;
        }
        if (!lone_lead_at_end && ov::strings::dequote_text(quoted, q) != text) std::abort();
    }
    set_code_page(false);
    return 0;
}
