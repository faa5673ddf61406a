// What makes a window of the module modal the way the host's own dialogs are: while the scope
// lives, the thread's other enabled top-level windows (the publication's) are disabled; when
// it ends, on every path, they are enabled again and the window that was active before is
// active again.
#pragma once

#include <windows.h>

#include <vector>

namespace ov {

class modal_scope {
public:
    modal_scope();
    ~modal_scope() { end(); }
    modal_scope(const modal_scope&) = delete;
    modal_scope& operator=(const modal_scope&) = delete;

    // The window that was active when the scope began (null when none was): the owner to
    // give the module's window.
    HWND owner() const { return owner_; }
    // Enables and reactivates now. A window of the module's own calls this before it is
    // destroyed, so that activation returns to the host's window rather than to another
    // program's. Ending twice does nothing more.
    void end();

private:
    HWND owner_;
    std::vector<HWND> disabled_;
    bool ended_ = false;
};

// Shows a system dialog whose structure names its owner in `hwndOwner` (ChooseFontA,
// ChooseColorA, SHBrowseForFolderA...) in a modal scope: the owner is the window that was
// active, and the host's windows are usable again once it returns, whatever `show` answers.
template <class Dialog, class Show>
auto show_modal(Dialog& dialog, Show show) {
    modal_scope modal;
    dialog.hwndOwner = modal.owner();
    return show(&dialog);
}

}  // namespace ov
