// Another plug-in module of the host (an NBP file), inspected without the host: the module
// loads it as a library and plays the host's part for its first two steps (identity and
// registration), collecting the actions it announces. Nothing else of it is called.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "support/owners_win.h"

namespace ov {

// A library loaded for an inspection, released under the fault guard: its detach code is
// foreign code too.
void release_foreign_library(HMODULE module);
namespace detail {
using foreign_library_traits = null_traits<HMODULE, release_foreign_library, nullptr>;
}
using unique_foreign_library = unique_resource<detail::foreign_library_traits>;

struct TNbpAction {
    std::string hint;
    std::string name;
    std::string category;  // the heading current when the action was announced
    int parameter_count = 0;
};

struct TNbpActions {
    std::vector<TNbpAction> items;      // in announcement order
    std::vector<std::string> headings;  // in announcement order
};

// One inspection of one file; lives for one action call. The texts and the actions are read
// after a load that succeeded.
class TNbpFile {
public:
    explicit TNbpFile(std::string path);
    ~TNbpFile();
    TNbpFile(const TNbpFile&) = delete;
    TNbpFile& operator=(const TNbpFile&) = delete;

    // Loads the file once (later calls answer as the first did): the message of the load's
    // failure for the action to report, or nothing once loaded. Running out of memory is
    // thrown, as anywhere.
    std::optional<std::string> load();

    const std::string& name() const { return name_; }
    const std::string& hint() const { return hint_; }
    const std::string& author() const { return author_; }
    const TNbpActions& actions() const { return actions_; }

private:
    std::optional<std::string> load_module();
    std::optional<std::string> answer_loaded(HMODULE module);
    void load_own_identity();
    void release_handed_texts();

    std::string hint_;
    std::string name_;
    std::string path_;
    std::string author_;
    bool loaded_ = false;
    std::optional<std::string> failure_;
    unique_foreign_library module_;
    TNbpActions actions_;
    // The identity texts the other module handed over: title, publisher, hint.
    const char* handed_[3] = {};
};

}  // namespace ov
