#include "actions/dialogs/file_names.h"

#include "frame/sys.h"
#include "frame/text.h"

namespace ov::dialogs {

std::string filter_list(std::string_view filter) {
    std::string list;
    if (filter.empty()) return list;
    list.reserve(filter.size() + 2);
    for (std::size_t i = 0; i < filter.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(filter[i]);
        if (sys::is_lead_byte(c) && i + 1 < filter.size()) {
            list += filter[i];
            list += filter[++i];
        } else {
            list += c == '|' ? '\0' : filter[i];
        }
    }
    list += '\0';
    list += '\0';
    return list;
}

namespace {
// The zero-terminated item at pos (or the rest when no zero follows), and pos moved past it.
std::string_view next_item(std::string_view buffer, std::size_t& pos) {
    if (pos >= buffer.size()) return {};
    std::size_t end = buffer.find('\0', pos);
    if (end == std::string_view::npos) end = buffer.size();
    std::string_view item = buffer.substr(pos, end - pos);
    pos = end + 1;
    return item;
}

std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += name;
    return path;
}
}  // namespace

std::vector<FilterPair> filter_pairs(std::string_view list) {
    std::vector<FilterPair> pairs;
    std::size_t pos = 0;
    for (;;) {
        std::string_view description = next_item(list, pos);
        if (description.empty()) break;
        std::string_view patterns = next_item(list, pos);
        pairs.push_back({std::string(description), std::string(patterns)});
        if (patterns.empty()) break;
    }
    return pairs;
}

std::uint32_t filter_position(std::string_view index, std::size_t pairs) {
    auto n = read_int(index);
    if (!n || *n < 1 || static_cast<std::size_t>(*n) > pairs) return 1;
    return static_cast<std::uint32_t>(*n);
}

std::vector<std::string> selection_paths(std::string_view buffer, std::size_t name_offset) {
    const char before = name_offset > 0 && name_offset <= buffer.size() ? buffer[name_offset - 1] : '\\';
    std::vector<std::string> items;
    if (before == '\0') {
        std::size_t pos = 0;
        for (;;) {
            std::string_view item = next_item(buffer, pos);
            if (item.empty()) break;
            items.emplace_back(item);
        }
    } else {
        std::string_view text = buffer.substr(0, buffer.find('\0'));
        if (before != ' ') {
            if (!text.empty()) items.emplace_back(text);
            return items;
        }
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find(' ', pos);
            if (end == std::string_view::npos) end = text.size();
            if (end > pos) items.emplace_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    if (items.size() <= 1) return items;
    std::vector<std::string> paths;
    paths.reserve(items.size() - 1);
    for (std::size_t i = 1; i < items.size(); ++i) paths.push_back(join(items[0], items[i]));
    return paths;
}

std::string_view bounded(std::string_view text, std::size_t limit) {
    std::size_t end = text.find('\0');
    if (end == std::string_view::npos) end = text.size();
    return text.substr(0, end < limit ? end : limit);
}

}  // namespace ov::dialogs
