// Another plug-in module of the host (an NBP file), inspected without the host: the module
// loads it as a library and plays the host's part for its first two steps (identity and
// registration), collecting the actions it announces. Nothing else of it is called.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ov {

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

// One inspection of one file; lives for one action call. Every read loads the file first if
// it is not loaded yet and may throw ov::Failure with the load's message.
class TNbpFile {
public:
    explicit TNbpFile(std::string path);
    ~TNbpFile();
    TNbpFile(const TNbpFile&) = delete;
    TNbpFile& operator=(const TNbpFile&) = delete;

    const std::string& name();
    const std::string& hint();
    const std::string& author();
    const TNbpActions& actions();

private:
    void load();
    void load_own_identity();

    std::string hint_;
    std::string name_;
    std::string path_;
    std::string author_;
    bool loaded_ = false;
    HMODULE module_ = nullptr;
    TNbpActions actions_;
};

}  // namespace ov
