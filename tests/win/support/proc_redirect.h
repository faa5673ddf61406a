// Answers the module's run-time look-ups of chosen system functions with functions of the
// test's own, for the scope of a test: the module finds every function it looks up at run time
// through GetProcAddress in its import table (its one look-up), so replacing that import
// reaches them all. Any other look-up goes on to the real GetProcAddress.
#pragma once

#include <windows.h>

#include <string>

namespace ovtest {

class ProcRedirect {
public:
    // dll is matched without regard to letter case against the file name of the module the
    // look-up names ("powrprof.dll").
    ProcRedirect(HMODULE module, const char* dll, const char* function, void* replacement);
    ~ProcRedirect();
    ProcRedirect(const ProcRedirect&) = delete;
    ProcRedirect& operator=(const ProcRedirect&) = delete;
    // False when the module does not import GetProcAddress or the system DLL has no such
    // function (nothing is redirected then).
    bool ok() const { return ok_; }
    // The real function, in this process.
    void* original() const { return original_; }
    // How many times the module looked the function up.
    int lookups() const { return lookups_; }

private:
    friend struct ProcRedirectHook;
    HMODULE module_;
    std::string dll_, function_;
    void* replacement_;
    void* original_ = nullptr;
    int lookups_ = 0;
    bool ok_ = false;
};

}  // namespace ovtest
