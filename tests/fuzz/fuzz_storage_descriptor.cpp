// Storage descriptors from arbitrary bytes: whatever the device returned, no read outside
// the block, and every text found lies within the filled bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actions/files/storage_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ov::storage;
    if (size < 4) return 0;
    // The first four bytes are the count the device claims to have returned; the rest is
    // the block, copied so that ASan sees its exact end.
    std::uint32_t returned = 0;
    std::memcpy(&returned, data, 4);
    std::vector<std::uint8_t> block(data + 4, data + size);
    const std::uint8_t* b = block.empty() ? nullptr : block.data();
    const std::size_t filled = returned < block.size() ? returned : block.size();

    if (auto length = descriptor_size(b, block.size(), returned)) {
        if (*length < kDescriptorFixedLength || filled < kHeaderLength) std::abort();
    }
    for (Field f : {Field::vendor, Field::product, Field::serial}) {
        std::string text = field_text(b, block.size(), returned, f);
        if (!text.empty()) {
            // The text is a run of filled bytes followed by its NUL, also filled.
            if (text.size() + 1 > filled) std::abort();
            if (text.find('\0') != std::string::npos) std::abort();
        }
    }
    return 0;
}
