// The shell's file-list block (the clipboard's CF_HDROP): a 20-byte header (the list's
// offset, a point, a non-client flag, a wide-text flag) and then the paths, each ending in
// its NUL, the list ending in an empty path. Built here for the clipboard, and checked here
// before a block that another program placed is handed to the shell to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::drop {

inline constexpr std::size_t kHeaderLength = 20;

// The block for 8-bit paths: offset 20, the other header fields 0, each path and its NUL,
// then two more NULs (20 + the sum of path length + 1, + 2 bytes).
std::vector<std::uint8_t> build(const std::vector<std::string_view>& paths);

// The number of paths in a block of `size` bytes, when they hold its whole header and a list
// (of 8-bit or of 16-bit characters, as the header says) whose closing empty path lies
// within them; nothing otherwise.
std::optional<std::size_t> path_count(const std::uint8_t* block, std::size_t size);

// A 16-bit path made 8-bit and added to the end of out: the caller's conversion to the ANSI
// code page.
using Narrow = std::function<void(const std::u16string& path, std::string& out)>;

// Paths read from a block, kept together: each one followed by its NUL in one text, so that a
// long list costs two blocks of memory, not one a path.
struct PathList {
    std::string text;
    std::vector<std::size_t> starts;  // where each path begins in text

    std::size_t size() const { return starts.size(); }
    bool empty() const { return starts.empty(); }
    const char* operator[](std::size_t i) const { return text.data() + starts[i]; }
};

// The paths of such a block in order, read in the one walk that checks it (the shell's
// reader walks the list from its start for each path it is asked for): 8-bit paths as they
// stand, 16-bit ones through narrow. Nothing where path_count answers nothing.
std::optional<PathList> paths(const std::uint8_t* block, std::size_t size, const Narrow& narrow);

}  // namespace ov::drop
