// Paths in the file system: what stands at a path, a new temporary path, and where a path
// ends in a backslash.
#pragma once

#include <string>
#include <string_view>

namespace ov {

bool file_exists(const char* path);
bool directory_exists(const char* path);

// The system's temporary directory, a new GUID text, and ".ext" unless ext is blank.
std::string temp_file_path(std::string_view extension);

// True when the path's last character is a backslash; under a double-byte code page a
// trail byte of the same value (the second byte of a character such as U+8868 in code
// page 932) is not one.
bool ends_with_backslash(std::string_view path);

}  // namespace ov
