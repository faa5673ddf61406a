// Whole-file reading and writing for the actions that load and save files (icons, bitmaps),
// with the module's messages for files that cannot be opened or created.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ov {

// The whole file, opened for reading while other writers are excluded. Throws ov::Failure
// with the cannot-open message, or with the system's message when reading fails.
std::vector<std::uint8_t> read_whole_file(const char* path);

// Creates or replaces the file with the bytes, whole or not at all: an earlier file stays as
// it was until the new one is complete beside it (see support/safe_replace_win.h). Throws
// ov::Failure with the cannot-create message, or with the system's message when writing fails.
void write_whole_file(const char* path, const std::vector<std::uint8_t>& bytes);

}  // namespace ov
