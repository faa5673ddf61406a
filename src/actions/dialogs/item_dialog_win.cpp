#include "actions/dialogs/item_dialog_win.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "actions/dialogs/file_names.h"
#include "frame/sys.h"
#include "support/com_owners_win.h"
#include "support/modal_scope.h"
#include "support/system_proc_win.h"
#include "support/wide_text_win.h"

namespace ov::dialogs {

namespace {

// The text in the ANSI code page when every character has its own there: converted without
// look-alikes, and read back to the same text.
bool exact_ansi(const std::wstring& text, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    const int len = static_cast<int>(text.size());
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    int n = WideCharToMultiByte(CP_ACP, flags, text.data(), len, nullptr, 0, nullptr, nullptr);
    if (n == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        // A code page that takes no flags (UTF-8): every character has a form there.
        flags = 0;
        n = WideCharToMultiByte(CP_ACP, flags, text.data(), len, nullptr, 0, nullptr, nullptr);
    }
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_ACP, flags, text.data(), len, out.data(), n, nullptr, nullptr);
    return wide_from_ansi(out) == text;
}

std::wstring short_path(const std::wstring& path) {
    DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring out(n, L'\0');
    n = GetShortPathNameW(path.c_str(), out.data(), n);
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return out;
}

// The short form of a path: its own, or for a file not made yet (a new name in a save dialog)
// the short form of its folder followed by the name. Empty when the file system has none.
std::wstring short_form(const std::wstring& path) {
    std::wstring whole = short_path(path);
    if (!whole.empty()) return whole;
    std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= path.size()) return {};
    std::wstring folder = short_path(path.substr(0, slash + 1));
    if (folder.empty()) return {};
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + path.substr(slash + 1);
}

// The shell item of a folder that exists (a full path is what the shell parses).
com_ptr<IShellItem> folder_item(const std::string& folder) {
    com_ptr<IShellItem> item;
    using CreateItemFn = HRESULT(WINAPI*)(PCWSTR, IBindCtx*, REFIID, void**);
    // Looked up, not imported: the module must still load where the shell lacks it.
    auto create = system_proc<CreateItemFn>("shell32.dll", "SHCreateItemFromParsingName");
    if (!create) return item;
    const std::optional<std::string> full = sys::resolved_full_path(folder.c_str());
    if (!full) return item;
    if (FAILED(create(wide_from_ansi(*full).c_str(), nullptr, IID_IShellItem, item.put_void()))) item.reset();
    return item;
}

bool item_path(IShellItem* item, std::vector<std::wstring>& into) {
    PWSTR path = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return false;
    unique_cotaskmem owned(path);
    into.emplace_back(path);
    return true;
}

// Every item the open dialog handed back, in its order.
bool chosen_items(IFileDialog* dialog, std::vector<std::wstring>& into) {
    com_ptr<IFileOpenDialog> open;
    if (FAILED(dialog->QueryInterface(IID_IFileOpenDialog, open.put_void())) || !open) return false;
    com_ptr<IShellItemArray> items;
    DWORD count = 0;
    if (FAILED(open->GetResults(items.put())) || !items || FAILED(items->GetCount(&count))) return false;
    for (DWORD i = 0; i < count; ++i) {
        com_ptr<IShellItem> item;
        if (FAILED(items->GetItemAt(i, item.put())) || !item_path(item.get(), into)) return false;
    }
    return count > 0;
}

}  // namespace

bool ansi_path(const std::wstring& path, std::string& out) {
    if (exact_ansi(path, out)) return true;
    std::wstring brief = short_form(path);
    return !brief.empty() && exact_ansi(brief, out);
}

ItemDialogOutcome show_item_dialog(const ItemDialogRequest& request) {
    ItemDialogOutcome outcome;
    com_ptr<IFileDialog> dialog;
    HRESULT hr = CoCreateInstance(request.save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                  CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.put_void());
    if (FAILED(hr) || !dialog) return outcome;
    outcome.kind = ItemDialogOutcome::Cancelled;

    // A setting the dialog refuses leaves its own: the dialog still shows.
    std::vector<std::wstring> texts;
    texts.reserve(request.filters.size() * 2);  // the specs point into these texts
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const auto& pair : request.filters) {
        texts.push_back(wide_from_ansi(pair.description));
        const wchar_t* name = texts.back().c_str();
        texts.push_back(wide_from_ansi(pair.patterns));
        specs.push_back({name, texts.back().c_str()});
    }
    if (!specs.empty()) {
        dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
        dialog->SetFileTypeIndex(request.filter_index);
    }
    if (!request.initial_name.empty()) dialog->SetFileName(wide_from_ansi(request.initial_name).c_str());
    if (!request.default_ext.empty()) dialog->SetDefaultExtension(wide_from_ansi(request.default_ext).c_str());
    if (!request.title.empty()) dialog->SetTitle(wide_from_ansi(request.title).c_str());
    if (!request.folder.empty())
        if (com_ptr<IShellItem> folder = folder_item(request.folder)) dialog->SetFolder(folder.get());
    dialog->SetOptions(request.options);

    {
        modal_scope modal;
        hr = dialog->Show(modal.owner());
    }
    if (FAILED(hr)) return outcome;

    std::vector<std::wstring> paths;
    bool got;
    if (!request.save && (request.options & FOS_ALLOWMULTISELECT)) {
        got = chosen_items(dialog.get(), paths);
    } else {
        com_ptr<IShellItem> item;
        got = SUCCEEDED(dialog->GetResult(item.put())) && item_path(item.get(), paths);
    }
    if (got) {
        outcome.kind = ItemDialogOutcome::Chosen;
        outcome.paths = std::move(paths);
    }
    return outcome;
}

}  // namespace ov::dialogs
