// How the shell file operation and the temporary file name read their texts: operation
// names, option flag names, "|"-separated path lists, extensions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov {

// FO_MOVE 1, FO_COPY 2, FO_DELETE 3, FO_RENAME 4 for their exact names; nothing otherwise.
std::optional<unsigned> file_operation_code(std::string_view name);

// The bitwise OR of every option flag whose name occurs in the text, letter case exact,
// separated by anything or nothing; unknown words add nothing.
std::uint16_t file_operation_flags(std::string_view text);

// The pieces of the text split at "|", each followed by a NUL, and one more NUL after the
// last: the shell's double-NUL list. Empty for a blank text, which stands for no list.
std::string double_nul_list(std::string_view text);

// The extension with every "." removed.
std::string extension_without_dots(std::string_view extension);

}  // namespace ov
