// The line search against a plain reference: cut into lines, test each line on its own.
// The input chooses the code page (single or double-byte), the case mode, the window size,
// the needle's length, the vector level and, ignoring case, the upper-casing table: the
// system's or one of a few that the vector filter treats each in its own way.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "actions/strings/line_search.h"
#include "sys.h"
#include "sys_plain.h"
#include "upper_tables.h"

namespace {
using Table = ovtest::UpperTable;
using ovtest::ascii_upper_table;
void map(Table& t, int from, int to) { t[static_cast<std::size_t>(from)] = static_cast<char>(to); }

// Letters beyond ASCII, pairs that are no 0x20 apart, three bytes becoming one, and a byte
// becoming a zero byte (which then ends no text, but a needle may hold it).
Table rich_table() {
    Table t = ascii_upper_table();
    for (int c = 0xE0; c < 0xFF; ++c) map(t, c, c - 0x20);
    map(t, 0xFF, 0x9F);
    map(t, 0x9A, 0x8A);
    map(t, 0xB5, 'M');
    map(t, 0x80, 'K');
    map(t, 0x81, 0);
    return t;
}
// More bytes become A and E than the filter tests at one offset.
Table crowded_table() {
    Table t = rich_table();
    for (int c : {0xC0, 0xC1, 0xE0, 0xE1}) map(t, c, 'A');
    for (int c : {0xC8, 0xC9, 0xE8}) map(t, c, 'E');
    return t;
}
// A byte that upper-cases to a line break.
Table breaking_table() {
    Table t = ascii_upper_table();
    map(t, 0x85, '\n');
    return t;
}

const Table* table_for(int choice) {
    static const Table rich = rich_table(), crowded = crowded_table(), breaking = breaking_table();
    switch (choice) {
    case 1: return &rich;
    case 2: return &crowded;
    case 3: return &breaking;
    default: return nullptr;
    }
}

bool is_lead(unsigned char c) { return ov::sys::is_lead_byte(c); }

bool line_contains(const std::string& line, const std::string& needle) {
    for (std::size_t at = line.find(needle); at != std::string::npos; at = line.find(needle, at + 1)) {
        std::size_t i = 0;
        while (i < at) i += is_lead(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
        if (i == at) return true;
    }
    return false;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += text[i];
        }
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') lines.push_back(cur);
    return lines;
}

std::string upper(std::string s, const Table* table) {
    if (table)
        for (char& c : s) c = (*table)[static_cast<unsigned char>(c)];
    else
        ov::sys::upper_ansi(s.data(), s.size());
    return s;
}

// The search over `full` (a zero byte ends the text) at the given windows against the plain
// reference; false on a difference.
bool agrees(const std::string& full, const std::string& needle, bool dbcs, bool case_sensitive, const Table* table,
            ov::strings::detail::Isa level, std::initializer_list<std::size_t> windows) {
    using namespace ov::strings;
    const std::string text = full.substr(0, full.find('\0'));  // a zero byte ends the text
    // Ignoring case under a single-byte code page the whole text is upper-cased first, as
    // the system would: a table may even make line breaks.
    std::vector<std::uint64_t> want;
    const bool whole = !case_sensitive && !dbcs;
    auto lines = lines_of(whole ? upper(text, table) : text);
    std::string n = needle.substr(0, needle.find('\0'));
    if (!case_sensitive) n = upper(n, table);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = case_sensitive || whole ? lines[i] : upper(lines[i], table);
        if (!n.empty() && line_contains(line, n)) want.push_back(i + 1);
    }
    for (std::size_t w : windows) {
        std::vector<std::uint64_t> got;
        MemorySource source(full);
        LineFinder f(source, needle, case_sensitive, w, Strategy{std::min(level, detail::best_isa()), table});
        while (auto line = f.next()) got.push_back(line);
        if (got != want || f.line_count() != lines.size()) return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ov::strings;
    if (size < 2) return 0;
    const bool dbcs = data[0] & 1, case_sensitive = data[0] & 2;
    const std::size_t m = 1 + (data[1] & 3) + 4 * (data[1] >> 6);
    const Table* table = dbcs || case_sensitive ? nullptr : table_for((data[1] >> 2) & 3);
    const auto level = static_cast<detail::Isa>(((data[1] >> 4) & 3) % 3);
    if (size < 2 + m) return 0;
    std::string needle(reinterpret_cast<const char*>(data + 2), m);
    const std::string full(reinterpret_cast<const char*>(data + 2 + m), size - 2 - m);
    std::string lead;
    if (dbcs)
        for (int c = 0x81; c <= 0x9F; ++c) lead += static_cast<char>(c);
    ov::sys::plain_set_lead_bytes(lead);

    // Small windows put line breaks, CR LF pairs and matches across reads.
    const std::size_t window = 1 + (data[0] >> 2) % 9;
    if (!agrees(full, needle, dbcs, case_sensitive, table, level, {window, std::size_t{256 * 1024}})) std::abort();
    // The text repeated to some KiB: long enough for the vector passes over whole blocks, for
    // the filter to be chosen from its bytes, and with windows that small, chosen again.
    const std::string text = full.substr(0, full.find('\0'));
    if (!text.empty() && text.size() < 4096) {
        std::string longer;
        while (longer.size() < 9000) longer += text;
        if (!agrees(longer, needle, dbcs, case_sensitive, table, level, {window * 64, std::size_t{256 * 1024}})) std::abort();
    }
    ov::sys::plain_set_lead_bytes("");
    return 0;
}
