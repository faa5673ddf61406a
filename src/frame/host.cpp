#include "frame/host.h"

#include "frame/sys.h"
#include "frame/text.h"

namespace ov {

Callbacks g_host;

namespace host {

// The host gives every callback before it runs the first action; should one be missing
// all the same, the operation does nothing rather than call through a null pointer.

void set_variable(const char* name, const char* value) {
    if (g_host.set_var) g_host.set_var(name, value);
}

void set_variable(std::string_view name, std::string_view value) {
    if (!g_host.set_var) return;
    std::string n(name), v(value);
    g_host.set_var(n.c_str(), v.c_str());
}

namespace {
// n / 10 as a multiplication: a division takes tens of cycles, and a list makes a name an item.
inline std::uint32_t tenth(std::uint32_t n) { return static_cast<std::uint32_t>((std::uint64_t{n} * 0xCCCCCCCDu) >> 35); }
}  // namespace

void set_indexed_variable(std::int32_t index, std::string_view base, const char* value) {
    if (!g_host.set_var) return;
    // Long lists are written name by name: a value already ending in its NUL goes to the host
    // as it is, without a copy, and a name of usual length is made on the stack, byte by byte
    // and the digits in place (a string copy's set-up would cost more than these few bytes).
    const bool negative = index < 0;
    std::uint32_t n = negative ? 0u - static_cast<std::uint32_t>(index) : static_cast<std::uint32_t>(index);
    std::size_t digits = 1;
    for (std::uint32_t bound = 10; digits < 10 && n >= bound; bound *= 10) ++digits;
    const std::size_t size = base.size() + negative + digits;
    char small[128];
    std::string large;
    char* name = small;
    if (size >= sizeof small) {
        large.resize(size);
        name = large.data();
    }
    for (std::size_t i = 0; i < base.size(); ++i) name[i] = base[i];
    if (negative) name[base.size()] = '-';
    char* d = name + size;
    *d = '\0';
    do {
        const std::uint32_t rest = tenth(n);
        *--d = static_cast<char>('0' + (n - 10 * rest));
        n = rest;
    } while (n);
    g_host.set_var(name, value);
}

void set_indexed_variable(std::int32_t index, std::string_view base, std::string_view value) {
    if (!g_host.set_var) return;
    set_indexed_variable(index, base, std::string(value).c_str());
}

namespace {
// Copies a host-allocated answer and releases its block, whatever happens to the copy.
std::string take_host_text(char* block) {
    struct Release {
        char* p;
        ~Release() {
            if (p) sys::global_free(p);
        }
    } release{block};
    return block ? std::string(block) : std::string();
}
}  // namespace

std::string get_variable(std::string_view name) {
    if (!g_host.get_var) return std::string();
    std::string n(name);
    char* value = nullptr;
    g_host.get_var(n.c_str(), &value);
    return take_host_text(value);
}

void run_script(std::string_view script) {
    if (!g_host.play_script) return;
    std::string s(script);
    g_host.play_script(s.c_str());
}

std::vector<std::string> list_query(std::int32_t code) {
    std::vector<std::string> list;
    if (!g_host.interface_query) return list;
    char* answer = nullptr;
    g_host.interface_query(code, &answer);
    std::string text = take_host_text(answer);
    for (std::string_view piece : split("\r", text)) {
        std::string_view line = trim(piece);
        if (!line.empty()) list.emplace_back(line);
    }
    return list;
}

}  // namespace host
}  // namespace ov
