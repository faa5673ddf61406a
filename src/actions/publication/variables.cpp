// Setting many variables at once, running host script built at run time, clearing and saving
// a chosen set of publication variables. The module stores no variables: to learn which
// exist it has the host dump them into a temporary file ("SaveVariables") and reads it back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/call.h"
#include "frame/host.h"
#include "frame/paths.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "frame/text.h"

namespace ov {

namespace {

// ERROR_INVALID_NAME: the system's answer for a file name it cannot have.
constexpr std::uint32_t kInvalidNameCode = 123;

// True when the text can stand between the double quotes of one script line as it is.
bool fits_between_quotes(std::string_view text) { return text.find_first_of("\"\r\n") == std::string_view::npos; }

// A script or the host's dump of its variables, whole; a file that cannot be opened or read
// ends the action with the system's reason.
std::string read_script_file(const char* path) {
    std::optional<std::string> text = sys::read_file(path);
    if (!text) throw_last_error();
    return std::move(*text);
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

// Lines ended by CR, LF or CR LF; an ending after the last line adds no empty line.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

struct SelectionItem {
    bool wildcard;
    std::string text;  // the prefix of a wildcard item, the name of an explicit one
};

// "|" and "," both separate; each piece is trimmed; a piece holding "*" anywhere is a
// wildcard whose prefix is the piece less its last character.
std::vector<SelectionItem> selection_items(std::string_view selection) {
    std::string list(selection);
    for (char& ch : list)
        if (ch == '|') ch = ',';
    std::vector<SelectionItem> items;
    for (std::string_view piece : split(",", list)) {
        piece = trim(piece);
        bool wildcard = piece.find('*') != std::string_view::npos;
        if (wildcard) piece.remove_suffix(1);
        items.push_back({wildcard, std::string(piece)});
    }
    return items;
}

struct DumpLine {
    std::string name, value;
};

// The host's variable dump through a temporary file. Every file it asked the host for is
// deleted when the owner ends, whichever way the action ends.
class VariableDump {
public:
    VariableDump() = default;
    VariableDump(const VariableDump&) = delete;
    VariableDump& operator=(const VariableDump&) = delete;
    ~VariableDump() {
        std::uint32_t saved = sys::last_error();
        for (const std::string& path : paths_)
            if (file_exists(path.c_str())) sys::delete_file(path.c_str());
        sys::set_last_error(saved);
    }

    // Has the host write its variables into a fresh temporary file and reads them back; the
    // file is deleted once read. Empty when the host wrote no file (or an empty one).
    std::vector<DumpLine> request() {
        // The path comes from the user's TMP folder and goes between the quotes of a script
        // line: a quote or a line break in it would let the rest run as script of its own.
        std::string temporary = temp_file_path("");
        if (!fits_between_quotes(temporary)) throw Failure(failure_reason(kInvalidNameCode));
        paths_.push_back(std::move(temporary));
        const std::string& path = paths_.back();
        host::run_script("SaveVariables " + quoted(path));
        std::vector<DumpLine> lines;
        if (!file_exists(path.c_str())) return lines;
        std::string text = read_script_file(path.c_str());
        sys::delete_file(path.c_str());
        std::size_t value_start = 0;
        for (std::string_view line : text_lines(text)) {
            std::size_t at = static_cast<std::size_t>(line.data() - text.data());
            std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && eq > 0) {
                lines.push_back({std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))});
                value_start = at + eq + 1;
            } else if (!lines.empty()) {
                // A line without a name continues the value of the variable before it, which
                // held a line break (kept as it was); before the first variable there is
                // nothing to continue.
                lines.back().value.assign(text, value_start, at + line.size() - value_start);
            }
        }
        return lines;
    }

private:
    std::vector<std::string> paths_;
};

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Leaves the variable defined and empty. A name that cannot stand between the double quotes
// of one script line (one holding a quote or a line break), or the empty name, names no
// variable: nothing is sent for it, as for any other name the publication does not have.
void clear_variable(std::string_view name) {
    if (name.empty() || !fits_between_quotes(name)) return;
    std::string q = quoted(name);
    host::run_script("DefineVar " + q + " \"Undefined\" \"\" \"Global\" \"\"");
    host::run_script("ClearVariables " + q);
}

}  // namespace

bool ovSetVar(Call& c) {
    std::string_view names = c.arg(0), values = c.arg(1), separator = c.arg(2);
    if (is_blank(names) || is_blank(values)) {
        return c.fail_invalid(Call::kNoResult);
    }
    if (is_blank(separator)) separator = "|";
    std::vector<std::string_view> name_list = split(",", names);
    std::vector<std::string_view> value_list = split(separator, values);
    std::size_t n = name_list.size(), m = value_list.size();
    if (m == n) {
        for (std::size_t i = 0; i < n; ++i) host::set_variable(name_list[i], value_list[i]);
    } else if (m == 1) {
        for (std::string_view name : name_list) host::set_variable(name, value_list[0]);
    } else {
        // Each value into a numbered family per name: a0, b0, a1, b1, ...
        for (std::size_t i = 0; i < m; ++i)
            for (std::string_view name : name_list)
                host::set_indexed_variable(static_cast<std::int32_t>(i), name, value_list[i]);
    }
    return true;
}

bool ovExecAction(Call& c) {
    host::run_script(c.arg(0));
    return true;
}

bool ovExecActions(Call& c) {
    const char* path = c.c_str(0);
    if (!file_exists(path)) return true;
    std::string script = read_script_file(path);
    for (std::string_view line : text_lines(script)) host::run_script(line);
    return true;
}

bool ovClearVariables(Call& c) {
    VariableDump dump;
    std::vector<DumpLine> lines;
    for (const SelectionItem& item : selection_items(c.arg(0))) {
        if (!item.wildcard) {
            clear_variable(item.text);
            continue;
        }
        if (lines.empty()) lines = dump.request();
        for (const DumpLine& line : lines)
            if (starts_with(line.name, item.text)) clear_variable(line.name);
    }
    return true;
}

bool ovSaveVariables(Call& c) {
    std::string_view selection = c.arg(0);
    const char* target = c.c_str(1);
    if (is_blank(selection)) {
        // The path goes between the double quotes of one script line: a quote in it would end
        // that field and a line break the line, and the rest would run as script of its own.
        // No file can have such a name, so the answer is the one for any unusable name.
        if (!fits_between_quotes(target)) throw_error(kInvalidNameCode);
        host::run_script("SaveVariables " + quoted(target));
        return true;
    }
    std::vector<SelectionItem> items = selection_items(selection);
    VariableDump dump;
    std::vector<DumpLine> lines = dump.request();

    std::string out;
    auto add = [&out](std::string_view name, std::string_view value) {
        out += name;
        out += '=';
        out += value;
        out += "\r\n";
    };
    for (const SelectionItem& item : items) {
        if (item.wildcard) {
            for (const DumpLine& line : lines)
                if (starts_with(line.name, item.text)) add(line.name, line.value);
            continue;
        }
        for (const DumpLine& line : lines) {
            if (sys::user_equal_ignore_case(line.name, item.text)) {
                add(item.text, host::get_variable(item.text));
                break;
            }
        }
    }
    // A selection that matches nothing leaves the target as it was.
    if (!out.empty() && !sys::write_file(target, out)) throw_last_error();
    return true;
}

}  // namespace ov
