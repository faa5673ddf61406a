// The process's current folder across a file dialog, by the module's own rule whichever dialog
// is shown and whatever it does to the folder while it is open (the classic dialog makes each
// folder it shows current, the newer one leaves it alone): after a choice the current folder is
// the chosen file's, where the author lets it follow the choice; in every other case, and where
// that folder cannot be made current (it was removed meanwhile), it is the one from before the
// call. A publication then finds a bare file name where its author expects.
#pragma once

#include <string>

namespace ov::dialogs {

class current_folder_rule {
public:
    // Remembers the folder current now. `follows_choice`: a choice moves the current folder.
    explicit current_folder_rule(bool follows_choice);
    // Nothing chosen: the folder from before, on every path that did not settle it.
    ~current_folder_rule() { settle({}); }
    current_folder_rule(const current_folder_rule&) = delete;
    current_folder_rule& operator=(const current_folder_rule&) = delete;

    // Settles the current folder for the choice of `file`, a full path (empty: nothing
    // chosen). The first call counts; later ones do nothing.
    void settle(const std::wstring& file);

private:
    std::wstring before_;
    bool follows_;
    bool settled_ = false;
};

}  // namespace ov::dialogs
