// Icon file layout from arbitrary bytes: no read outside them, every accepted image inside.
#include <cstddef>
#include <cstdint>

#include "actions/files/icon_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto entries = ov::icon::read_directory(data, size);
    if (!entries) return 0;
    for (const auto& e : *entries) {
        if (ov::icon::image_fits(data, size, e)) {
            // Touch the whole image: ASan reports any byte that is not the input's.
            volatile std::uint8_t sum = 0;
            for (std::size_t i = 0; i < e.size; ++i) sum = static_cast<std::uint8_t>(sum + data[e.offset + i]);
        }
    }
    (void)ov::icon::group_directory(*entries);
    return 0;
}
