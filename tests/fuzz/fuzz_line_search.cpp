// The line search against a plain reference: cut into lines, test each line on its own.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "actions/strings/line_search.h"
#include "sys.h"

namespace {
bool is_lead(unsigned char c) { return ov::sys::is_lead_byte(c); }

bool line_contains(const std::string& line, const std::string& needle) {
    for (std::size_t at = line.find(needle); at != std::string::npos; at = line.find(needle, at + 1)) {
        std::size_t i = 0;
        while (i < at) i += is_lead(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
        if (i == at) return true;
    }
    return false;
}

std::vector<std::string> lines_of(std::string text) {
    text = text.substr(0, text.find('\0'));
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

std::string upper(std::string s) {
    ov::sys::upper_ansi(s.data(), s.size());
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool dbcs = data[0] & 1, case_sensitive = data[0] & 2;
    std::size_t m = 1 + data[1] % 4;
    if (size < 2 + m) return 0;
    std::string needle(reinterpret_cast<const char*>(data + 2), m);
    std::string text(reinterpret_cast<const char*>(data + 2 + m), size - 2 - m);
    std::string lead;
    if (dbcs)
        for (int c = 0x81; c <= 0x9F; ++c) lead += static_cast<char>(c);
    ov::sys::plain_set_lead_bytes(lead);

    std::vector<std::uint64_t> want;
    auto lines = lines_of(text);
    std::string n = case_sensitive ? needle : upper(needle);
    n = n.substr(0, n.find('\0'));
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!n.empty() && line_contains(case_sensitive ? lines[i] : upper(lines[i]), n)) want.push_back(i + 1);

    // Small windows put line breaks, CR LF pairs and matches across reads.
    const std::size_t window = 1 + (data[0] >> 2) % 9;
    for (std::size_t w : {window, std::size_t{256 * 1024}}) {
        std::vector<std::uint64_t> got;
        ov::strings::MemorySource source(text);
        ov::strings::LineFinder f(source, needle, case_sensitive, w);
        while (auto line = f.next()) got.push_back(line);
        if (got != want || f.line_count() != lines.size()) std::abort();
    }
    ov::sys::plain_set_lead_bytes("");
    return 0;
}
