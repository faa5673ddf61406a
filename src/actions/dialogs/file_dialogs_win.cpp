// The shell's folder browser and the system's open and save dialogs, shown modally over the
// publication's windows. The file dialogs are the newer ones where the system has them; the
// classic dialog is shown where it has not, and when the author asks for it by name.
#include <windows.h>
#include <commdlg.h>
#include <cderr.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <vector>

#include "actions/dialogs/current_folder_win.h"
#include "actions/dialogs/dialog_options.h"
#include "actions/dialogs/file_names.h"
#include "actions/dialogs/item_dialog_win.h"
#include "frame/call.h"
#include "frame/paths.h"
#include "frame/string_ids.h"
#include "frame/text.h"
#include "support/automation_win.h"
#include "support/com_owners_win.h"
#include "support/modal_scope.h"
#include "support/wide_text_win.h"

namespace ov {

static_assert(dialogs::kBifReturnOnlyFsDirs == BIF_RETURNONLYFSDIRS && dialogs::kBifEditBox == BIF_EDITBOX &&
              dialogs::kBifNewDialogStyle == BIF_NEWDIALOGSTYLE && dialogs::kBifUaHint == BIF_UAHINT &&
              dialogs::kBifNoNewFolderButton == BIF_NONEWFOLDERBUTTON &&
              dialogs::kBifBrowseIncludeFiles == BIF_BROWSEINCLUDEFILES);
static_assert(dialogs::kOfnOverwritePrompt == OFN_OVERWRITEPROMPT && dialogs::kOfnHideReadOnly == OFN_HIDEREADONLY &&
              dialogs::kOfnNoChangeDir == OFN_NOCHANGEDIR && dialogs::kOfnNoValidate == OFN_NOVALIDATE &&
              dialogs::kOfnAllowMultiSelect == OFN_ALLOWMULTISELECT &&
              dialogs::kOfnPathMustExist == OFN_PATHMUSTEXIST && dialogs::kOfnFileMustExist == OFN_FILEMUSTEXIST &&
              dialogs::kOfnCreatePrompt == OFN_CREATEPROMPT && dialogs::kOfnShareAware == OFN_SHAREAWARE &&
              dialogs::kOfnNoReadOnlyReturn == OFN_NOREADONLYRETURN &&
              dialogs::kOfnNoTestFileCreate == OFN_NOTESTFILECREATE &&
              dialogs::kOfnNoNetworkButton == OFN_NONETWORKBUTTON && dialogs::kOfnNoLongNames == OFN_NOLONGNAMES &&
              dialogs::kOfnExplorer == OFN_EXPLORER && dialogs::kOfnNoDereferenceLinks == OFN_NODEREFERENCELINKS &&
              dialogs::kOfnEnableIncludeNotify == OFN_ENABLEINCLUDENOTIFY &&
              dialogs::kOfnEnableSizing == OFN_ENABLESIZING && dialogs::kOfnDontAddToRecent == OFN_DONTADDTORECENT &&
              dialogs::kOfnForceShowHidden == OFN_FORCESHOWHIDDEN && dialogs::kOfnExNoPlacesBar == OFN_EX_NOPLACESBAR);
static_assert(dialogs::kFosOverwritePrompt == FOS_OVERWRITEPROMPT && dialogs::kFosNoChangeDir == FOS_NOCHANGEDIR &&
              dialogs::kFosForceFileSystem == FOS_FORCEFILESYSTEM && dialogs::kFosNoValidate == FOS_NOVALIDATE &&
              dialogs::kFosAllowMultiSelect == FOS_ALLOWMULTISELECT &&
              dialogs::kFosPathMustExist == FOS_PATHMUSTEXIST && dialogs::kFosFileMustExist == FOS_FILEMUSTEXIST &&
              dialogs::kFosCreatePrompt == FOS_CREATEPROMPT && dialogs::kFosShareAware == FOS_SHAREAWARE &&
              dialogs::kFosNoReadOnlyReturn == FOS_NOREADONLYRETURN &&
              dialogs::kFosNoTestFileCreate == FOS_NOTESTFILECREATE &&
              dialogs::kFosHidePinnedPlaces == FOS_HIDEPINNEDPLACES &&
              dialogs::kFosNoDereferenceLinks == FOS_NODEREFERENCELINKS &&
              dialogs::kFosDontAddToRecent == FOS_DONTADDTORECENT && dialogs::kFosForceShowHidden == FOS_FORCESHOWHIDDEN);

namespace {

// The folder's item identifier list through the desktop folder; nothing when it cannot be had.
unique_cotaskmem folder_item(const char* path) {
    unique_cotaskmem item;
    com_ptr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.put())) || !desktop) return item;
    unique_bstr wide = to_bstr(path);
    if (SysStringLen(wide.get()) == 0) return item;
    PIDLIST_RELATIVE parsed = nullptr;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide.get(), nullptr, &parsed, nullptr)))
        item.reset(parsed);
    return item;
}

// A hook of our own makes the explorer dialog resizable only when asked to (without one it
// always is) and keeps that same dialog, with the flags' meanings as listed, on every system.
// It lists every item the dialog asks about. The classic dialog goes without: a hook would
// only take its sizing away.
UINT_PTR CALLBACK file_hook(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == CDN_INCLUDEITEM) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    return FALSE;
}

// Room for the names of a multiple selection: hundreds of long names in one folder fit many
// times over. The classic dialog's fixed buffer is far smaller, and a selection that
// outgrows a buffer can come back cut without any error (Wine), so the room is made up front.
constexpr DWORD kNameBuffer = 1u << 20;

enum FileParam { kInitialName, kDefaultExt, kFilter, kFilterIndex, kInitialDir, kTitle, kOptions, kResult };

// The chosen files as the actions write them: one path, or for a multiple selection one per
// numbered variable (nothing chosen is "False").
void write_choice(Call& c, bool multiple, const std::vector<std::string>& paths) {
    if (!multiple) {
        c.set(kResult, paths.empty() ? std::string("False") : paths.front());
        return;
    }
    if (paths.empty()) c.set(kResult, "False");
    for (std::size_t i = 0; i < paths.size(); ++i) c.set_indexed(kResult, static_cast<std::int32_t>(i), paths[i]);
}

// The newer dialog; false when the system cannot make it.
bool newer_file_dialog(Call& c, dialogs::FileDialog kind, bool save, const std::string& filter, const std::string& folder,
                       bool multiple, dialogs::current_folder_rule& current) {
    dialogs::ItemDialogRequest request;
    request.save = save;
    request.initial_name = c.arg(kInitialName);
    request.default_ext = c.arg(kDefaultExt);
    request.title = c.arg(kTitle);
    request.filters = dialogs::filter_pairs(filter);
    request.filter_index = dialogs::filter_position(c.arg(kFilterIndex), request.filters.size());
    request.folder = folder;
    request.options = dialogs::item_dialog_options(c.arg(kOptions), kind);
    dialogs::ItemDialogOutcome outcome = dialogs::show_item_dialog(request);
    if (outcome.kind == dialogs::ItemDialogOutcome::Unavailable) return false;
    std::vector<std::string> paths;
    if (outcome.kind == dialogs::ItemDialogOutcome::Chosen) {
        for (const auto& chosen : outcome.paths) {
            // The host takes ANSI texts only: a path it cannot be given is no answer at all
            // (never one with question marks in place of characters).
            if (!dialogs::ansi_path(chosen, paths.emplace_back())) {
                c.fail(message(MsgPathNotInCodePage), kResult);
                return true;
            }
        }
        if (!outcome.paths.empty()) current.settle(outcome.paths.front());
    }
    write_choice(c, multiple, paths);
    return true;
}

bool file_dialog(Call& c, dialogs::FileDialog kind) {
    const bool save = kind == dialogs::FileDialog::Save || kind == dialogs::FileDialog::SavePicture;
    const dialogs::FileDialogFlags flags = dialogs::file_dialog_flags(c.arg(kOptions), kind);
    const bool multiple = (flags.flags & dialogs::kOfnAllowMultiSelect) != 0;
    // Settled before the publication hears of the choice; Cancel and failures restore it.
    dialogs::current_folder_rule current((flags.flags & dialogs::kOfnNoChangeDir) == 0);
    // Only a folder that exists goes to either dialog: a device name such as CON makes the
    // classic one fault inside the system's dialog library. Anything else opens the dialog
    // where it opens without a folder. (A longer text names no folder the dialog could keep.)
    std::string folder;
    if (c.arg(kInitialDir).size() < MAX_PATH && directory_exists(c.c_str(kInitialDir))) folder = c.c_str(kInitialDir);

    // The filter list as both dialogs take it.
    const std::string filter = dialogs::filter_list(c.arg(kFilter));

    if (!dialogs::wants_classic_dialog(c.arg(kOptions)) && newer_file_dialog(c, kind, save, filter, folder, multiple, current))
        return true;

    // Two zero bytes beyond the room the dialog is told of: the list it returns always ends.
    std::vector<char> names(kNameBuffer + 2, '\0');
    std::string_view initial = dialogs::bounded(c.arg(kInitialName), kNameBuffer - 1);
    std::memcpy(names.data(), initial.data(), initial.size());
    auto text_or_null = [&](int i) { return c.arg(i).empty() ? nullptr : c.c_str(i); };

    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.data();
    dialog.nFilterIndex = static_cast<DWORD>(read_int(c.arg(kFilterIndex), 1));
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = kNameBuffer;
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = text_or_null(kTitle);
    dialog.lpstrDefExt = text_or_null(kDefaultExt);
    dialog.Flags = flags.flags;
    if (flags.flags & dialogs::kOfnExplorer) {
        dialog.Flags |= OFN_ENABLEHOOK;
        dialog.lpfnHook = file_hook;
    }
    dialog.FlagsEx = flags.flags_ex;
    BOOL chosen;
    DWORD error;
    {
        modal_scope modal;
        dialog.hwndOwner = modal.owner();
        chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
        error = chosen ? 0 : CommDlgExtendedError();
    }
    if (!chosen) {
        if (error == FNERR_BUFFERTOOSMALL) c.fail(message(MsgSelectionTooLong), kResult);
        else c.set(kResult, "False");
        return true;
    }
    if (multiple) {
        const std::vector<std::string> paths =
            dialogs::selection_paths(std::string_view(names.data(), names.size()), dialog.nFileOffset);
        if (!paths.empty()) current.settle(wide_from_ansi(paths.front()));
        write_choice(c, true, paths);
    } else {
        current.settle(wide_from_ansi(names.data()));
        c.set(kResult, names.data());
    }
    return true;
}

}  // namespace

bool ovFolderDialog(Call& c) {
    enum { kTitle, kRoot, kOptions, kResult };
    unique_cotaskmem root;
    if (!is_blank(c.arg(kRoot)) && directory_exists(c.c_str(kRoot))) root = folder_item(c.c_str(kRoot));

    char display_name[MAX_PATH + 1] = {};
    BROWSEINFOA browse{};
    browse.pidlRoot = static_cast<PCIDLIST_ABSOLUTE>(root.get());
    browse.pszDisplayName = display_name;
    browse.lpszTitle = c.c_str(kTitle);
    browse.ulFlags = dialogs::folder_dialog_flags(c.arg(kOptions));
    unique_cotaskmem chosen(show_modal(browse, SHBrowseForFolderA));
    char path[MAX_PATH + 1] = {};
    if (chosen && SHGetPathFromIDListA(static_cast<PCIDLIST_ABSOLUTE>(chosen.get()), path) && path[0])
        c.set(kResult, path);
    else
        c.set(kResult, "False");
    return true;
}

bool ovOpenFileDialog(Call& c) { return file_dialog(c, dialogs::FileDialog::Open); }
bool ovSaveFileDialog(Call& c) { return file_dialog(c, dialogs::FileDialog::Save); }
bool ovOpenImageDialog(Call& c) { return file_dialog(c, dialogs::FileDialog::OpenPicture); }
bool ovSaveImageDialog(Call& c) { return file_dialog(c, dialogs::FileDialog::SavePicture); }

}  // namespace ov
