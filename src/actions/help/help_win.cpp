// Compiled HTML help (CHM) files: contents, index, search page, a topic, and closing the help
// windows, all through HtmlHelpA of the HTML Help control, looked up at the first call.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "frame/call.h"
#include "frame/paths.h"
#include "frame/string_ids.h"
#include "frame/text.h"
#include "support/system_proc_win.h"

namespace ov {

namespace {

using HtmlHelpFn = HWND(WINAPI*)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

constexpr UINT kDisplayTopic = 0x0000;   // HH_DISPLAY_TOPIC
constexpr UINT kDisplayToc = 0x0001;     // HH_DISPLAY_TOC
constexpr UINT kDisplayIndex = 0x0002;   // HH_DISPLAY_INDEX
constexpr UINT kDisplaySearch = 0x0003;  // HH_DISPLAY_SEARCH
constexpr UINT kHelpContext = 0x000F;    // HH_HELP_CONTEXT
constexpr UINT kCloseAll = 0x0012;       // HH_CLOSE_ALL

// HH_FTS_QUERY: the search page opens with an empty query and searches nothing.
struct FullTextQuery {
    std::int32_t size = sizeof(FullTextQuery);
    std::int32_t unicode = 0;
    const char* query = nullptr;
    std::int32_t proximity = -1;
    std::int32_t stemmed = 0;
    std::int32_t titles_only = 0;
    std::int32_t execute = 0;
    const char* window = nullptr;
};
static_assert(sizeof(FullTextQuery) == 32);

// HtmlHelpA, or null with the reason: the error code of the step that failed (loading the
// library from the system folder, or finding either function in it).
struct HtmlHelpAccess {
    HtmlHelpFn function = nullptr;
    DWORD error = 0;
};

const HtmlHelpAccess& html_help();

// The help windows this process opened are closed before the library is released at the
// module's free: a window must not outlive its own code.
void close_help_windows() { html_help().function(nullptr, nullptr, kCloseAll, 0); }

// Looked up once: a missing library or function is not searched for again, and every later
// call reports the code the first attempt met. The library stays loaded until the module is
// freed.
const HtmlHelpAccess& html_help() {
    static const HtmlHelpAccess access = [] {
        HtmlHelpAccess a;
        auto ansi = system_proc<HtmlHelpFn>("hhctrl.ocx", "HtmlHelpA");
        auto wide = ansi ? system_proc<FARPROC>("hhctrl.ocx", "HtmlHelpW") : nullptr;
        if (ansi && wide) {
            a.function = ansi;
            before_release("hhctrl.ocx", close_help_windows);
        } else {
            a.error = GetLastError();  // the failed step's, read before anything else
        }
        return a;
    }();
    return access;
}

// Sends the command for the file text, on behalf of the window active now; true when HTML
// Help answers with a window. A failure is reported into the result variable (the last
// parameter).
bool help_command(Call& call, const std::string& file, UINT command, DWORD_PTR data) {
    const HtmlHelpAccess& access = html_help();
    if (!access.function) return call.fail_system(access.error);
    HtmlHelpFn help = access.function;
    SetLastError(0);
    HWND window = help(GetActiveWindow(), file.c_str(), command, data);
    if (window) {
        call.set(call.count() - 1, "True");
        return true;
    }
    const DWORD code = GetLastError();
    // HTML Help often fails without a code: say what could not be shown.
    if (code == 0) return call.fail(message(MsgHelpNotShown, file));
    return call.fail_system(code);
}

}  // namespace

bool ovOpenHelpToc(Call& call) {
    const char* path = call.c_str(0);
    if (!file_exists(path)) return call.fail_missing(path);
    return help_command(call, path, kDisplayToc, 0);
}

bool ovOpenHelpIndex(Call& call) {
    const char* path = call.c_str(0);
    if (!file_exists(path)) return call.fail_missing(path);
    return help_command(call, path, kDisplayIndex, reinterpret_cast<DWORD_PTR>(call.c_str(1)));
}

bool ovOpenHelpSearch(Call& call) {
    const char* path = call.c_str(0);
    if (!file_exists(path)) return call.fail_missing(path);
    FullTextQuery query;
    return help_command(call, path, kDisplaySearch, reinterpret_cast<DWORD_PTR>(&query));
}

// The topic is a context number when it reads as an integer, else a topic path in the file.
bool ovOpenHelpTheme(Call& call) {
    const char* path = call.c_str(0);
    if (!file_exists(path)) return call.fail_missing(path);
    if (std::optional<std::int32_t> context = read_int(call.arg(1)))
        return help_command(call, path, kHelpContext, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(*context)));
    std::string file(path);
    file += "::\\";
    file += call.arg(1);
    return help_command(call, file, kDisplayTopic, 0);
}

// Closes every help window this process opened, whichever file it shows.
bool ovCloseHelpFile(Call& call) {
    const char* path = call.c_str(0);
    if (!file_exists(path)) return call.fail_missing(path);
    if (HtmlHelpFn help = html_help().function) help(GetActiveWindow(), path, kCloseAll, 0);
    call.set(1, "True");
    return true;
}

}  // namespace ov
