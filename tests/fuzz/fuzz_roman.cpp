// Roman numerals: any text reads without harm, and every number written reads back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actions/conversions/conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::int32_t value = ov::conversions::from_roman(text);
    (void)ov::conversions::from_binary(text);
    if (size >= 4) {
        std::int32_t n;
        std::memcpy(&n, data, 4);
        n %= 200000;  // keeps the numerals short
        std::string roman = ov::conversions::to_roman(n);
        if (n <= 0 ? !roman.empty() : ov::conversions::from_roman(roman) != n) std::abort();
        if (ov::conversions::from_binary(ov::conversions::to_binary(n)) != n) std::abort();
        if (ov::conversions::from_hex(ov::conversions::to_hex(n)) != n) std::abort();
    }
    (void)value;
    return 0;
}
