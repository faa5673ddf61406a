// Foreign file-list blocks from arbitrary bytes: the check reads nothing outside the block,
// and a block it accepts holds its closing empty path within its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "actions/files/drop_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> block(data, data + size);  // exact end for ASan
    auto count = ov::drop::path_count(block.empty() ? nullptr : block.data(), block.size());
    if (!count) return 0;
    // Walk it as the shell does, without bounds: the check must have made that safe.
    std::uint32_t offset = 0, wide = 0;
    std::memcpy(&offset, block.data(), 4);
    std::memcpy(&wide, block.data() + 16, 4);
    const std::uint8_t* p = block.data() + offset;
    std::size_t unit = wide ? 2 : 1;
    auto nul = [&](const std::uint8_t* q) { return q[0] == 0 && (unit == 1 || q[1] == 0); };
    std::size_t seen = 0;
    while (!nul(p)) {
        while (!nul(p)) p += unit;
        p += unit;
        ++seen;
    }
    if (p + unit > block.data() + block.size() || seen != *count) std::abort();
    // Building from the pieces of the input gives a block the check accepts.
    std::vector<std::string_view> paths;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t at; (at = rest.find('\0')) != std::string_view::npos; rest.remove_prefix(at + 1))
        if (at) paths.push_back(rest.substr(0, at));
    std::vector<std::uint8_t> built = ov::drop::build(paths);
    if (ov::drop::path_count(built.data(), built.size()) != paths.size()) std::abort();
    return 0;
}
