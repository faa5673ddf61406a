#include "actions/dialogs/current_folder_win.h"

#include <windows.h>

namespace ov::dialogs {

namespace {

std::wstring current_folder() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return {};
    std::wstring out(n, L'\0');
    DWORD got = GetCurrentDirectoryW(n, out.data());
    if (got == 0 || got >= n) return {};
    out.resize(got);
    return out;
}

// The folder part of a full path, with its closing separator, so that a drive's root stays a
// root ("C:\" rather than "C:", which names the drive's own current folder). Empty without one.
std::wstring folder_of(const std::wstring& file) {
    std::size_t slash = file.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return file.substr(0, slash + 1);
}

}  // namespace

current_folder_rule::current_folder_rule(bool follows_choice) : before_(current_folder()), follows_(follows_choice) {}

void current_folder_rule::settle(const std::wstring& file) {
    if (settled_) return;
    settled_ = true;
    // Cleanup: what the action may still report is the dialog's error, not a folder's.
    const DWORD error = GetLastError();
    // (Nothing chosen allocates nothing: the destructor's call cannot throw.)
    const std::wstring folder = follows_ ? folder_of(file) : std::wstring();
    if (folder.empty() || !SetCurrentDirectoryW(folder.c_str()))
        if (!before_.empty()) SetCurrentDirectoryW(before_.c_str());
    SetLastError(error);
}

}  // namespace ov::dialogs
