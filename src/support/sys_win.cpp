// The system seam on Windows.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "frame/sys.h"
#include "support/module_win.h"
#include "support/owners_win.h"

namespace ov::sys {

namespace {
struct LeadBytes {
    bool table[256] = {};
    bool any = false;
    LeadBytes() {
        CPINFO info{};
        if (!GetCPInfo(CP_ACP, &info)) return;
        for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2)
            for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) table[b] = any = true;
    }
};
// Read at the first question, not at load: only the regional date settings are read then.
const LeadBytes& lead_bytes() {
    static const LeadBytes table;
    return table;
}

}  // namespace

bool user_equal(const char* a, int alen, const char* b, int blen) {
    return CompareStringA(LOCALE_USER_DEFAULT, 0, a, alen, b, blen) == CSTR_EQUAL;
}

bool user_equal_ignore_case(std::string_view a, std::string_view b) {
    // CompareStringA takes int lengths; texts beyond that are never equal to a name.
    if (a.size() > 0x7FFFFFFFu || b.size() > 0x7FFFFFFFu) return false;
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

void upper_ansi(char* text, std::size_t len) {
    // CharUpperBuffA takes a DWORD length; a text never exceeds what a 32-bit process holds.
    CharUpperBuffA(text, static_cast<DWORD>(len));
}

bool is_lead_byte(unsigned char c) { return lead_bytes().table[c]; }
bool has_lead_bytes() { return lead_bytes().any; }
const char* char_next(const char* p) { return CharNextA(p); }

std::string load_string(unsigned id) {
    // The resource holds the text in UTF-16; LoadStringW gives its length, LoadStringA the
    // ANSI text, which may be longer than that under a double-byte code page.
    const wchar_t* direct = nullptr;
    int wide = LoadStringW(module_instance(), id, reinterpret_cast<LPWSTR>(&direct), 0);
    if (wide <= 0) return std::string();
    std::string text(static_cast<std::size_t>(wide) * 2 + 1, '\0');
    int n = LoadStringA(module_instance(), id, text.data(), static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

void* global_alloc(std::size_t size) { return GlobalAlloc(GMEM_FIXED, size); }
void global_free(void* block) { GlobalFree(block); }

std::string new_guid_text() {
    GUID g{};
    (void)CoCreateGuid(&g);
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::string temp_path() {
    char buf[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(MAX_PATH, buf);
    if (n > MAX_PATH) n = 0;  // too long for the buffer: nothing was written
    return std::string(buf, n);
}

std::uint32_t reseed_value() {
    LARGE_INTEGER c;
    if (QueryPerformanceCounter(&c)) return static_cast<std::uint32_t>(c.LowPart);
    return GetTickCount();
}

// No name the system takes is longer than 32,767 UTF-16 units, and no ANSI text of more than
// 65,535 bytes converts to fewer: such a text (a long source text given where a path may
// stand) is answered at once instead of being converted whole by the system first.
std::uint32_t file_attributes(const char* path) {
    std::size_t n = 0;
    while (n <= 65535 && path[n]) ++n;
    if (n > 65535) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesA(path);
}

bool delete_file(const char* path) { return DeleteFileA(path) != 0; }

std::uint32_t last_error() { return GetLastError(); }
void set_last_error(std::uint32_t code) { SetLastError(code); }

std::string system_message(std::uint32_t code) {
    constexpr DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY;
    char buf[256] = {};
    DWORD n = FormatMessageA(flags, nullptr, code, 0, buf, sizeof buf, nullptr);
    std::string text(buf, n < sizeof buf ? n : 0);
    if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        // A text longer than the buffer is not lost: the system sizes a block for it.
        // Its owner frees it also when the copy runs out of memory.
        unique_hlocal whole;
        n = FormatMessageA(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, 0, reinterpret_cast<char*>(whole.put()),
                           0, nullptr);
        if (whole) text.assign(static_cast<const char*>(whole.get()), n);
    }
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) text.pop_back();
    return text;
}

// --- regional settings (dates) ---------------------------------------------------------
namespace {
// The item's text, or nothing when the call fails or the locale has an empty text for it.
bool locale_text(LCID locale, LCTYPE item, std::string& out) {
    char buf[256];
    int n = GetLocaleInfoA(locale, item, buf, sizeof buf);
    if (n <= 1) return false;  // n counts the terminating zero
    out.assign(buf, static_cast<std::size_t>(n - 1));
    return true;
}

void locale_text_or(LCID locale, LCTYPE item, std::string& value) {
    std::string text;
    if (locale_text(locale, item, text)) value = std::move(text);
}

// A marker the locale gives as an empty text is kept empty: a locale without morning and
// afternoon markers says so that way. Only a failing call leaves the fallback.
void locale_marker_or(LCID locale, LCTYPE item, std::string& value) {
    char buf[256];
    int n = GetLocaleInfoA(locale, item, buf, sizeof buf);
    if (n > 0) value.assign(buf, static_cast<std::size_t>(n - 1));
}

void locale_char_or(LCID locale, LCTYPE item, char& value) {
    std::string text;
    if (locale_text(locale, item, text)) value = text[0];
}

int locale_number(LCID locale, LCTYPE item) {
    std::string text;
    if (!locale_text(locale, item, text)) return 0;
    return std::atoi(text.c_str());
}

RegionalSettings read_regional() {
    RegionalSettings r;
    LCID locale = GetThreadLocale();
    locale_text_or(locale, LOCALE_SSHORTDATE, r.short_date);
    locale_text_or(locale, LOCALE_SLONGDATE, r.long_date);
    locale_char_or(locale, LOCALE_SDATE, r.date_separator);
    locale_char_or(locale, LOCALE_STIME, r.time_separator);
    locale_marker_or(locale, LOCALE_S1159, r.am);
    locale_marker_or(locale, LOCALE_S2359, r.pm);

    std::string hour = locale_number(locale, LOCALE_ITLZERO) != 0 ? "hh" : "h";
    std::string prefix, suffix;
    if (locale_number(locale, LOCALE_ITIME) == 0) {
        if (locale_number(locale, LOCALE_ITIMEMARKPOSN) != 0)
            prefix = "AMPM ";
        else
            suffix = " AMPM";
    }
    r.short_time = prefix + hour + ":mm" + suffix;
    r.long_time = prefix + hour + ":mm:ss" + suffix;

    for (int i = 0; i < 12; ++i) {
        locale_text_or(locale, LOCALE_SABBREVMONTHNAME1 + i, r.month_short[i]);
        locale_text_or(locale, LOCALE_SMONTHNAME1 + i, r.month_long[i]);
    }
    // LOCALE_SDAYNAME1 is Monday.
    for (int i = 0; i < 7; ++i) {
        locale_text_or(locale, LOCALE_SABBREVDAYNAME1 + i, r.day_short[i]);
        locale_text_or(locale, LOCALE_SDAYNAME1 + i, r.day_long[i]);
    }
    return r;
}

// Read when the module is loaded; a later change of the user's settings is not seen.
const RegionalSettings g_regional = read_regional();
}  // namespace

const RegionalSettings& regional() { return g_regional; }

int current_year() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
}
// --- end of regional settings ----------------------------------------------------------

// --- services for the text actions -----------------------------------------------------
bool ansi_single_byte() {
    static const bool single = [] {
        CPINFO info{};
        return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1;
    }();
    return single;
}
// --- end of services for the text actions ----------------------------------------------

// --- services for the variable and encoding actions ------------------------------------
std::optional<std::string> resolved_full_path(const char* path) {
    std::string out(MAX_PATH, '\0');
    DWORD n = GetFullPathNameA(path, static_cast<DWORD>(out.size()), out.data(), nullptr);
    if (n >= out.size()) {  // too small: n is the size needed, terminating zero included
        out.assign(n, '\0');
        n = GetFullPathNameA(path, static_cast<DWORD>(out.size()), out.data(), nullptr);
    }
    if (n == 0 || n >= out.size()) return std::nullopt;
    out.resize(n);
    return out;
}

std::string full_path(const char* path) {
    preserve_last_error keep;
    return resolved_full_path(path).value_or(path);
}
// --- end of services for the variable and encoding actions -----------------------------

}  // namespace ov::sys
