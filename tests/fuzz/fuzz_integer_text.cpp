// The integer text rule against a reference written independently from its description.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "call.h"
#include "text.h"

namespace {
std::optional<std::int32_t> reference(const std::string& t) {
    std::size_t i = t.find_first_not_of(' ');
    if (t.empty() || i == std::string::npos) return std::nullopt;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
    std::string rest = t.substr(i);
    int base = 10;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
        base = 16;
        rest.erase(0, 1);
    } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.erase(0, 2);
    }
    if (rest.empty()) return std::nullopt;
    for (char c : rest) {
        bool ok = base == 10 ? (c >= '0' && c <= '9') : std::isxdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return std::nullopt;
    }
    std::size_t nz = rest.find_first_not_of('0');
    std::string digits = nz == std::string::npos ? "0" : rest.substr(nz);
    if (base == 16) {
        if (digits.size() > 8) return std::nullopt;
        auto v = static_cast<std::uint32_t>(std::strtoull(digits.c_str(), nullptr, 16));
        return static_cast<std::int32_t>(neg ? 0u - v : v);
    }
    if (digits.size() > 10) return std::nullopt;
    long long v = std::strtoll(digits.c_str(), nullptr, 10);
    if (neg) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto got = ov::read_int(text);
    if (got != reference(text)) std::abort();
    if (got) {
        // Its decimal text reads back as the same number.
        if (ov::read_int(ov::decimal(*got)) != got) std::abort();
        if (ov::read_int_strict(text) != *got) std::abort();
    } else {
        try {
            ov::read_int_strict(text);
            std::abort();
        } catch (const ov::Failure&) {
        }
    }
    return 0;
}
