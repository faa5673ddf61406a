// The filter list and the selection names: any text gives a list the system can read (no
// separator left outside a double-byte character, two zero bytes at its end), and any
// name buffer gives paths without a zero byte inside.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "actions/dialogs/dialog_options.h"
#include "actions/dialogs/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string raw(reinterpret_cast<const char*>(data), size);
    std::string text = raw.substr(0, raw.find('\0'));

    std::string list = ov::dialogs::filter_list(text);
    if (text.empty() != list.empty()) std::abort();
    if (!list.empty()) {
        if (list.size() != text.size() + 2 || list[list.size() - 1] != '\0' || list[list.size() - 2] != '\0')
            std::abort();
        if (list.find('|') != std::string::npos) std::abort();  // no lead bytes in the plain build
    }
    for (const auto& p : ov::dialogs::filter_pairs(list)) {
        if (p.description.empty() || p.description.find('\0') != std::string::npos) std::abort();
        if (p.patterns.find('\0') != std::string::npos) std::abort();
    }

    for (std::size_t offset : {std::size_t{0}, size / 2, size, size + 1})
        for (const auto& path : ov::dialogs::selection_paths(raw, offset))
            if (path.empty() || path.find('\0') != std::string::npos) std::abort();

    (void)ov::dialogs::file_dialog_flags(text, ov::dialogs::FileDialog::Open);
    std::uint32_t slot = ov::dialogs::read_custom_colour(text);
    if (ov::dialogs::read_custom_colour(ov::dialogs::custom_colour_text(slot)) != slot) std::abort();
    return 0;
}
