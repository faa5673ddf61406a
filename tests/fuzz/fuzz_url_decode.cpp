// URL decoding of any text agrees with the escape reading defined by the integer text rule
// ("$" and the one or two characters after "%"), and encoding then decoding gives every
// byte string back.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "actions/internet/coding.h"
#include "text.h"

namespace {
// The rule as written, slowly: each escape read as "$" followed by its characters.
std::optional<std::string> reference_decode(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] != '%') {
            out += in[i++];
            continue;
        }
        std::string digits = in.substr(i + 1, 2);
        auto value = ov::read_int("$" + digits);
        if (digits.empty() || !value) return std::nullopt;
        out += static_cast<char>(*value);
        i += 1 + digits.size();
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = ov::coding::url_decode(bytes);
    if (decoded != reference_decode(bytes)) std::abort();
    if (decoded && decoded->size() > bytes.size()) std::abort();

    std::string encoded = ov::coding::url_encode(bytes);
    if (encoded.size() < bytes.size() || encoded.size() > 3 * bytes.size()) std::abort();
    for (unsigned char c : encoded)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
              c == '_' || c == '%'))
            std::abort();
    if (ov::coding::url_decode(encoded) != bytes) std::abort();
    return 0;
}
