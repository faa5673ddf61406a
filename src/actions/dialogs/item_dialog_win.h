// The system's newer file dialog (the Open and Save dialog objects of Windows Vista and later),
// created on the host's thread, where the host has initialised COM.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/dialogs/file_names.h"

namespace ov::dialogs {

struct ItemDialogRequest {
    bool save = false;
    std::string_view initial_name, default_ext, title;  // empty: the system's own
    std::vector<FilterPair> filters;  // the file types offered; none offers no file types
    std::uint32_t filter_index = 1;  // the pair selected at first, from 1
    std::string folder;              // an existing folder, or empty
    std::uint32_t options = 0;       // FILEOPENDIALOGOPTIONS
};

struct ItemDialogOutcome {
    enum Kind {
        Unavailable,  // the dialog object could not be made: the classic dialog takes over
        Cancelled,    // Cancel, or a dialog that ended in failure
        Chosen,
    } kind = Unavailable;
    std::vector<std::wstring> paths;  // what the user chose, in the dialog's order
};

// Shows the dialog modally over the publication's windows, owned by the window that was active.
ItemDialogOutcome show_item_dialog(const ItemDialogRequest& request);

// The path in the ANSI code page, exactly (no character replaced by a look-alike or a question
// mark): as it is, else its short form where the file system has one. False when neither can
// be written so.
bool ansi_path(const std::wstring& path, std::string& out);

}  // namespace ov::dialogs
