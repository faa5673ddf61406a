// The texts of the file dialogs that only compute: the filter text as the system's list of
// pairs, and the names the dialog hands back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ov::dialogs {

// The filter text "description|patterns|description|patterns..." as the system's filter
// list: every "|" becomes a zero byte and the list ends with two. A "|" that is the second
// byte of a double-byte character stays. Empty for an empty filter (no list at all).
std::string filter_list(std::string_view filter);

struct FilterPair {
    std::string description, patterns;
};
// The pairs a filter list offers, read as the dialog reads it: up to the first empty
// description; a description without patterns (the text ends after it, or its patterns are
// empty) is the last one offered, with empty patterns.
std::vector<FilterPair> filter_pairs(std::string_view list);

// The full paths of a dialog's multiple selection. Explorer dialogs separate the items with
// zero bytes and end with two: a lone item is the full path, otherwise the folder comes first
// and the names follow. The classic dialog separates them with blanks (its names are short
// ones, without blanks). `buffer` is the whole name buffer.
std::vector<std::string> selection_paths(std::string_view buffer, bool explorer);

// The text up to its first zero byte, at most `limit` bytes: what fits in a buffer of
// limit + 1 characters.
std::string_view bounded(std::string_view text, std::size_t limit);

}  // namespace ov::dialogs
