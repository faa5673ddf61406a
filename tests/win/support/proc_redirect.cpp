#include "proc_redirect.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "import_patch.h"

namespace ovtest {

// One replacement of GetProcAddress per module, made with the first redirection for it and
// undone with the last.
struct ProcRedirectHook {
    HMODULE module;
    std::unique_ptr<ImportPatch> patch;
    std::vector<ProcRedirect*> redirects;

    static std::vector<ProcRedirectHook>& all() {
        static std::vector<ProcRedirectHook> hooks;
        return hooks;
    }
    static ProcRedirectHook* of(HMODULE module) {
        for (auto& h : all())
            if (h.module == module) return &h;
        return nullptr;
    }

    static std::string lower_file_name(HMODULE library) {
        char path[MAX_PATH] = {};
        DWORD n = GetModuleFileNameA(library, path, MAX_PATH);
        std::string name(path, n);
        std::size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        CharLowerBuffA(name.data(), static_cast<DWORD>(name.size()));
        return name;
    }

    // Every look-up of every hooked module comes here; the caller is not told apart, so each
    // hook answers only for its own module's redirects, all of which it sees first.
    static FARPROC WINAPI get_proc(HMODULE library, LPCSTR name) {
        // What stood in the import table before the first hook: the real function, or a
        // replacement a test made itself.
        using GetProcFn = FARPROC(WINAPI*)(HMODULE, LPCSTR);
        GetProcFn real = all().empty() ? &GetProcAddress : all().front().patch->original<GetProcFn>();
        if (reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && library) {
            const std::string file = lower_file_name(library);
            for (auto& h : all())
                for (ProcRedirect* r : h.redirects)
                    if (r->function_ == name && r->dll_ == file) {
                        ++r->lookups_;
                        return reinterpret_cast<FARPROC>(r->replacement_);
                    }
        }
        return real(library, name);
    }
};

ProcRedirect::ProcRedirect(HMODULE module, const char* dll, const char* function, void* replacement)
    : module_(module), dll_(dll), function_(function), replacement_(replacement) {
    CharLowerBuffA(dll_.data(), static_cast<DWORD>(dll_.size()));
    if (HMODULE library = LoadLibraryA(dll))
        original_ = reinterpret_cast<void*>(GetProcAddress(library, function));
    if (!original_) return;  // a function the system does not have: nothing to answer for
    ProcRedirectHook* hook = ProcRedirectHook::of(module);
    if (!hook) {
        auto patch = std::make_unique<ImportPatch>(module, "kernel32.dll", "GetProcAddress",
                                                   reinterpret_cast<void*>(&ProcRedirectHook::get_proc));
        if (!patch->ok()) return;
        ProcRedirectHook::all().push_back({module, std::move(patch), {}});
        hook = &ProcRedirectHook::all().back();
    }
    hook->redirects.push_back(this);
    ok_ = true;
}

ProcRedirect::~ProcRedirect() {
    if (!ok_) return;
    auto& hooks = ProcRedirectHook::all();
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (it->module != module_) continue;
        auto& r = it->redirects;
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
        if (r.empty()) hooks.erase(it);
        return;
    }
}

}  // namespace ovtest
