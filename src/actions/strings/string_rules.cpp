#include "actions/strings/string_rules.h"

#include <cstring>
#include <stdexcept>

#include "actions/strings/ansi_chars.h"
#include "frame/sys.h"

namespace ov::strings {

namespace {
// A character that is exactly the one byte q (a byte inside a double-byte character is not).
bool is_quote(const char* p, const char* next, char q) { return next - p == 1 && *p == q; }

// True when the text's last character is the one byte q.
bool ends_with_quote(std::string_view text, char q) {
    if (text.empty() || text.back() != q) return false;
    return !ansi::inside_char(text, text.size() - 1);
}
}  // namespace

std::string quote_text(std::string_view text, char q) {
    std::string out;
    out.reserve(text.size() + 2);
    out += q;
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        const char* n = ansi::next(p, end);
        out.append(p, static_cast<std::size_t>(n - p));
        if (is_quote(p, n, q)) out += q;
        p = n;
    }
    out += q;
    return out;
}

// The content after the opening quote, up to the closing one (a doubled quote stands for
// one). What follows the closing quote is dropped. When the closing quote is missing or the
// content is empty, the text's last character decides whether it still counts as quoted.
std::string dequote_text(std::string_view text, char q) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (text.empty() || !is_quote(p, ansi::next(p, end), q)) return std::string(text);
    p = ansi::next(p, end);
    std::string content;
    bool closed = false;
    while (p < end) {
        const char* n = ansi::next(p, end);
        if (is_quote(p, n, q)) {
            if (n < end && is_quote(n, ansi::next(n, end), q)) {
                content += q;
                p = ansi::next(n, end);
                continue;
            }
            closed = true;
            break;
        }
        content.append(p, static_cast<std::size_t>(n - p));
        p = n;
    }
    if (closed && !content.empty()) return content;
    if (ends_with_quote(text, q)) return content;
    return std::string(text);
}

std::string reversed(std::string_view text) {
    std::string out(text.size(), '\0');
    if (!ansi::double_byte()) {
        for (std::size_t i = 0, n = text.size(); i < n; ++i) out[n - 1 - i] = text[i];
        return out;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    char* w = out.data() + out.size();
    for (const char* p = begin; p < end;) {
        const char* n = ansi::next(p, end);
        if (n - p == 1) {
            *--w = *p;
        } else {
            w -= n - p;
            std::memcpy(w, p, static_cast<std::size_t>(n - p));
        }
        p = n;
    }
    return out;
}

std::string_view slice(std::string_view text, std::int64_t start, std::int64_t count) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (text.empty() || count < 0) return {};
    if (start < 1) start = 1;
    if (start > length) return {};
    std::int64_t available = length - start + 1;
    if (count > available) count = available;
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

std::string repeated(std::string_view text, std::int32_t count) {
    if (count <= 0 || text.empty()) return {};
    const std::uint64_t total = static_cast<std::uint64_t>(text.size()) * static_cast<std::uint64_t>(count);
    if (total > kMaxTextSize) throw std::length_error("repeated text too long");
    std::string out;
    out.resize(static_cast<std::size_t>(total));  // std::bad_alloc when memory is short
    std::memcpy(out.data(), text.data(), text.size());
    // Double the filled part until it covers the result.
    std::size_t filled = text.size();
    while (filled < out.size()) {
        std::size_t chunk = std::min(filled, out.size() - filled);
        std::memcpy(out.data() + filled, out.data(), chunk);
        filled += chunk;
    }
    return out;
}

ByteSet byte_set(std::string_view members) {
    ByteSet set{};
    for (unsigned char c : members) set[c] = true;
    return set;
}

std::string keep_bytes(std::string_view text, const ByteSet& set) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        if (set[c]) out += static_cast<char>(c);
    return out;
}

std::string keep_single_bytes(std::string_view text, const ByteSet& set) {
    if (!ansi::double_byte()) return keep_bytes(text, set);
    std::string out;
    out.reserve(text.size());
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        const char* n = ansi::next(p, end);
        if (n - p == 1 && set[static_cast<unsigned char>(*p)]) out += *p;
        p = n;
    }
    return out;
}

namespace {
ByteSet range_set(std::initializer_list<std::pair<char, char>> ranges) {
    ByteSet set{};
    for (auto [lo, hi] : ranges)
        for (int c = lo; c <= hi; ++c) set[static_cast<unsigned char>(c)] = true;
    return set;
}
}  // namespace

const ByteSet& letters() {
    static const ByteSet set = range_set({{'A', 'Z'}, {'a', 'z'}});
    return set;
}
const ByteSet& digits() {
    static const ByteSet set = range_set({{'0', '9'}});
    return set;
}
const ByteSet& letters_and_digits() {
    static const ByteSet set = range_set({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}});
    return set;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // Two empty texts are equal; the locale is only asked about real ones.
    if (prefix.empty()) return true;
    std::size_t n = std::min(text.size(), prefix.size());
    return sys::user_equal(text.data(), static_cast<int>(n), prefix.data(), static_cast<int>(prefix.size()));
}

bool ends_with(std::string_view text, std::string_view suffix) {
    if (suffix.empty() || suffix.size() > text.size()) return false;
    std::size_t at = text.size() - suffix.size();
    if (ansi::inside_char(text, at)) return false;
    return sys::user_equal(text.data() + at, static_cast<int>(suffix.size()), suffix.data(),
                           static_cast<int>(suffix.size()));
}

}  // namespace ov::strings
