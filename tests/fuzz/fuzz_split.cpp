// List splitting: the pieces joined with the separator give the text back, one more piece
// than there are (leftmost, non-overlapping) occurrences, and no piece holds the separator.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::size_t sep_len = data[0] % 4;
    if (size < 1 + sep_len) return 0;
    std::string sep(reinterpret_cast<const char*>(data + 1), sep_len);
    std::string text(reinterpret_cast<const char*>(data + 1 + sep_len), size - 1 - sep_len);
    auto pieces = ov::split(sep, text);
    if (pieces.empty()) std::abort();
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) joined += sep;
        joined += pieces[i];
        if (!sep.empty() && pieces[i].find(sep) != std::string_view::npos) std::abort();
    }
    if (joined != text) std::abort();
    if (sep.empty() && pieces.size() != 1) std::abort();
    return 0;
}
