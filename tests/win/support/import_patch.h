// Replaces one imported function in a loaded module's import address table for the scope
// of a test, so that a test can record calls the module makes to the system (GlobalFree,
// ExitWindowsEx, ...) without the product carrying any test hook.
#pragma once

#include <windows.h>

#include <string>

namespace ovtest {

class ImportPatch {
public:
    // dll is matched without regard to letter case ("kernel32.dll").
    ImportPatch(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;
    bool ok() const { return slot_ != nullptr; }
    // The function the module called before the patch.
    template <class F>
    F original() const {
        return reinterpret_cast<F>(original_);
    }

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace ovtest
