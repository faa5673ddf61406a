// The texts the system actions build and compare: the folder part of a path, a shortcut's
// file name, the words for a link's hot key and show command, and the match of a process's
// executable name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov {

// The path up to its last "\" or ":", without that "\" unless a drive or another "\" comes
// before it: C:\Tools\app.exe gives C:\Tools, C:\app.exe gives C:\, a bare name nothing.
// A trail byte of a double-byte character is never taken for a "\".
std::string_view folder_part(std::string_view path);

// The text after the last "\" or ":" (the whole path when it has neither).
std::string_view file_name_part(std::string_view path);

// folder, a "\" unless the folder already ends in one, the name, then ".lnk".
std::string shortcut_file_name(std::string_view folder, std::string_view name);

// "SW_SHOWNORMAL" (1), "SW_SHOWMAXIMIZED" (3), "SW_SHOWMINNOACTIVE" (7), else "SW_UNKNOW".
const char* show_command_text(std::int32_t show_command);

// The fixed name of a virtual key ("Enter", "F5", "A", ...); nothing for a key whose name
// comes from the keyboard layout.
std::optional<std::string> fixed_key_name(unsigned virtual_key);

// The modifier words of the high byte ("SHIFT+", "CTRL+", "ALT+", "Extended+"), then the
// name of the key in the low byte: its fixed name, else what layout_name gives for it.
std::string hot_key_text(std::uint16_t hot_key, std::string (*layout_name)(unsigned virtual_key));

// An executable name of the process list matches when its file-name part, or the whole
// name, equals `name` with the letters A-Z taken without case; every other byte must be
// equal and nothing is trimmed.
bool exe_name_matches(std::string_view exe, std::string_view name);

}  // namespace ov
