#include "actions/system/shell_texts.h"

#include "frame/paths.h"
#include "frame/sys.h"

namespace ov {

namespace {
struct Delimiter {
    std::size_t at = std::string_view::npos;      // the last "\" or ":" that is a character of its own
    std::size_t before = std::string_view::npos;  // the start of the character before it
};

Delimiter last_delimiter(std::string_view path) {
    Delimiter found;
    std::size_t previous = std::string_view::npos;
    for (std::size_t i = 0; i < path.size();) {
        if (path[i] == '\\' || path[i] == ':') found = {i, previous};
        previous = i;
        i += (sys::is_lead_byte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) ? 2 : 1;
    }
    return found;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool ascii_equal_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}
}  // namespace

std::string_view folder_part(std::string_view path) {
    const Delimiter d = last_delimiter(path);
    if (d.at == std::string_view::npos) return {};
    // The "\" stays at the start, and after a drive's ":" or another "\" (one-byte characters
    // both, never the trail byte of a longer one).
    const bool keeps_backslash = d.before == std::string_view::npos ||
                                 (d.before + 1 == d.at && (path[d.before] == ':' || path[d.before] == '\\'));
    if (path[d.at] == '\\' && !keeps_backslash) return path.substr(0, d.at);
    return path.substr(0, d.at + 1);
}

std::string_view file_name_part(std::string_view path) {
    const std::size_t at = last_delimiter(path).at;
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string shortcut_file_name(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!ends_with_backslash(folder)) out += '\\';
    out += name;
    out += ".lnk";
    return out;
}

const char* show_command_text(std::int32_t show_command) {
    switch (show_command) {
        case 1: return "SW_SHOWNORMAL";
        case 3: return "SW_SHOWMAXIMIZED";
        case 7: return "SW_SHOWMINNOACTIVE";
        default: return "SW_UNKNOW";
    }
}

std::optional<std::string> fixed_key_name(unsigned vk) {
    static const char* const kNavigation[] = {"Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};
    switch (vk) {
        case 0x08: return "BkSp";
        case 0x09: return "Tab";
        case 0x0D: return "Enter";
        case 0x1B: return "Esc";
        case 0x2D: return "Ins";
        case 0x2E: return "Del";
        default: break;
    }
    if (vk >= 0x20 && vk <= 0x28) return kNavigation[vk - 0x20];
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) return std::string(1, static_cast<char>(vk));
    if (vk >= 0x60 && vk <= 0x69) return std::string(1, static_cast<char>(vk - 0x30));
    if (vk >= 0x70 && vk <= 0x87) return "F" + std::to_string(vk - 0x6F);
    return std::nullopt;
}

std::string hot_key_text(std::uint16_t hot_key, std::string (*layout_name)(unsigned virtual_key)) {
    const unsigned modifiers = hot_key >> 8;
    const unsigned vk = hot_key & 0xFFu;
    std::string out;
    if (modifiers & 0x01) out += "SHIFT+";
    if (modifiers & 0x02) out += "CTRL+";
    if (modifiers & 0x04) out += "ALT+";
    if (modifiers & 0x08) out += "Extended+";
    if (auto name = fixed_key_name(vk))
        out += *name;
    else if (layout_name)
        out += layout_name(vk);
    return out;
}

bool exe_name_matches(std::string_view exe, std::string_view name) {
    return ascii_equal_ignore_case(file_name_part(exe), name) || ascii_equal_ignore_case(exe, name);
}

}  // namespace ov
