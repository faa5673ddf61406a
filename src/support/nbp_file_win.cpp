#include "support/nbp_file_win.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "call.h"
#include "catalogue.h"
#include "host.h"
#include "string_ids.h"
#include "support/foreign_call_win.h"
#include "support/module_win.h"
#include "support/unique_handle.h"
#include "sys.h"
#include "text.h"

namespace ov {

namespace {

// The announce callback carries no context of its own: what it fills is module-wide. Only
// one inspection runs at a time (the host calls actions one at a time on one thread).
TNbpActions* g_filling = nullptr;
std::string g_category;
bool g_fill_failed = false;  // memory ran out inside the callback

// Texts come from the other module: one it made up reads as empty rather than faulting
// (lstrlenA answers 0 for memory it cannot read).
std::string foreign_text(const char* p) {
    if (!p) return std::string();
    int n = lstrlenA(p);
    return n > 0 ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

void announce(const char* name, const char* hint, std::int32_t count) noexcept {
    if (!g_filling || g_fill_failed) return;
    try {
        std::string h = foreign_text(hint);
        if (h.empty()) {
            g_category = foreign_text(name);
            g_filling->headings.push_back(g_category);
            return;
        }
        TNbpAction action;
        action.name = foreign_text(name);
        action.hint = std::move(h);
        action.category = g_category;
        action.parameter_count = count;
        g_filling->items.push_back(std::move(action));
    } catch (...) {
        g_fill_failed = true;
    }
}

// HostAddAction as the host calls it (stack arguments declared reversed, see host.h).
NBCALL void announce_host(std::int32_t, const char* name, const char* hint, std::int32_t count, std::int32_t,
                          const std::uint8_t*) noexcept {
    announce(name, hint, count);
}

// The same in stdcall: the open array is its pointer followed by its highest index.
__attribute__((stdcall)) void announce_stdcall(std::int32_t, const char* name, const char* hint,
                                               const std::uint8_t*, std::int32_t, std::int32_t count) noexcept {
    announce(name, hint, count);
}

struct Procedure {
    FARPROC address = nullptr;
    Convention convention = Convention::host;
};

// The first of the names the module exports; the first name is the host's convention.
Procedure find_procedure(HMODULE module, const char* host_name, const char* std_name, const char* std_decorated) {
    if (FARPROC p = GetProcAddress(module, host_name)) return {p, Convention::host};
    if (FARPROC p = GetProcAddress(module, std_name)) return {p, Convention::stdcall};
    if (FARPROC p = GetProcAddress(module, std_decorated)) return {p, Convention::stdcall};
    return {};
}

bool is_effect_module(HMODULE module) {
    return find_procedure(module, "nbRegisterEffect", "_nbRegisterEffect", "_nbRegisterEffect@16").address != nullptr;
}

std::uint32_t word(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

// The modules loaded in this process now. LoadLibrary hands back one of these when the path
// resolves to a module already loaded, and then runs none of its code: comparing its answer
// with this list is exactly the loader's own view of "the same module". Without the list
// nothing is loaded (a module in use must never be registered again).
std::vector<HMODULE> loaded_modules() {
    unique_snapshot snapshot;
    for (int attempt = 0; attempt < 5 && !snapshot; ++attempt) {
        snapshot.reset(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0));
        if (!snapshot && GetLastError() != ERROR_BAD_LENGTH) break;
    }
    if (!snapshot) throw Failure(failure_reason(GetLastError()));
    std::vector<HMODULE> modules;
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot.get(), &entry); more; more = Module32Next(snapshot.get(), &entry))
        modules.push_back(entry.hModule);
    return modules;
}

// Releases a library under the fault guard: its detach code is foreign code too.
void release_library(HMODULE module) {
    preserve_last_error keep;
    std::uint32_t arg = word(module);
    call_foreign(reinterpret_cast<const void*>(&FreeLibrary), Convention::stdcall, &arg, 1);
}

// An identity out-parameter: a block of the host's kind (GlobalAlloc), so that a module that
// frees what it replaces, as ours does, frees a block it may free.
char* empty_block() {
    char* block = static_cast<char*>(GlobalAlloc(GMEM_FIXED, 1));
    if (!block) throw std::bad_alloc();
    *block = '\0';
    return block;
}

// After the identity call: an out-parameter that still holds the module's own empty block is
// released. A text the other module put there is its memory: it is read, never freed or
// changed (a module may hand out a buffer it keeps and frees itself, at its unloading say).
// The same address is not proof enough: a module that frees the block it replaces may be
// given that very address for its own text, or may free it and leave the pointer.
void release_if_mine(char* slot, char* mine) {
    if (slot == mine && HeapValidate(GetProcessHeap(), 0, mine) && *mine == '\0') GlobalFree(mine);
}

}  // namespace

TNbpFile::TNbpFile(std::string path) : path_(std::move(path)) { g_filling = &actions_; }

TNbpFile::~TNbpFile() {
    if (g_filling == &actions_) g_filling = nullptr;
    if (module_) release_library(module_);
}

const std::string& TNbpFile::name() {
    load();
    return name_;
}

const std::string& TNbpFile::hint() {
    load();
    return hint_;
}

const std::string& TNbpFile::author() {
    load();
    return author_;
}

const TNbpActions& TNbpFile::actions() {
    load();
    return actions_;
}

// This module's own file: its identity and catalogue are the answer. Calling its own
// registration again would replace the host's callbacks with the inspection's.
void TNbpFile::load_own_identity() {
    name_ = message(IdsTitle);
    author_ = message(IdsPublisher);
    hint_ = message(IdsHint);
    std::string category;
    for (const Entry& e : catalogue()) {
        if (e.number == 0) {
            category = sys::load_string(IdsHeadingBase + e.heading);
            actions_.headings.push_back(category);
            continue;
        }
        TNbpAction action;
        action.name = sys::load_string(IdsActionNameBase + e.number);
        action.hint = sys::load_string(IdsActionHintBase + e.number);
        action.category = category;
        action.parameter_count = e.count;
        actions_.items.push_back(std::move(action));
    }
}

void TNbpFile::load() {
    if (loaded_) return;
    const char* path = path_.c_str();
    if (!file_exists(path)) throw Failure(message(MsgNbpMissingFile, path_));

    const std::vector<HMODULE> before = loaded_modules();
    // Loading runs the other module's start-up code.
    std::uint32_t path_arg = word(path);
    SetLastError(0);
    ForeignResult loading =
        call_foreign(reinterpret_cast<const void*>(&LoadLibraryA), Convention::stdcall, &path_arg, 1);
    DWORD load_error = GetLastError();
    if (!loading.returned()) throw Failure(foreign_fault_message(loading));
    HMODULE module = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(loading.value));
    if (!module) throw Failure(message(MsgNbpCannotLoad, failure_reason(load_error)));

    const Procedure init = find_procedure(module, "nbInitPlugIn", "_nbInitPlugIn", "_nbInitPlugIn@16");
    const Procedure reg = find_procedure(module, "nbRegisterPlugIn", "_nbRegisterPlugIn", "_nbRegisterPlugIn@16");
    if (std::find(before.begin(), before.end(), module) != before.end()) {
        // Already in the process: this LoadLibrary only counted one more user. A library that
        // is no plug-in (a system library the process uses) answers as any library without the
        // functions; only a plug-in in use is kept from being called again.
        FreeLibrary(module);
        if (!init.address || !reg.address) throw Failure(message(MsgNbpNoProcedures));
        if (module == module_instance()) {
            load_own_identity();
            loaded_ = true;
            return;
        }
        throw Failure(message(MsgNbpInUse, path_));
    }
    if (!init.address || !reg.address) {
        release_library(module);
        throw Failure(message(MsgNbpNoProcedures));
    }
    // From here a fault leaves the library loaded: code that faulted may have left threads,
    // hooks or windows behind, and unmapping it would turn them into a crash of the host.

    char* title = nullptr;
    char* publisher = nullptr;
    char* hint = nullptr;
    char* mine[3] = {nullptr, nullptr, nullptr};
    try {
        title = mine[0] = empty_block();
        publisher = mine[1] = empty_block();
        hint = mine[2] = empty_block();
    } catch (...) {
        for (char* b : mine)
            if (b) GlobalFree(b);
        release_library(module);
        throw;
    }
    const std::uint32_t init_args[4] = {0, word(&title), word(&publisher), word(&hint)};
    ForeignResult identity = call_foreign(reinterpret_cast<const void*>(init.address), init.convention, init_args, 4);
    if (identity.returned()) {
        name_ = foreign_text(title);
        author_ = foreign_text(publisher);
        hint_ = foreign_text(hint);
    }
    release_if_mine(title, mine[0]);
    release_if_mine(publisher, mine[1]);
    release_if_mine(hint, mine[2]);
    if (!identity.returned()) throw Failure(foreign_fault_message(identity));

    if (!is_effect_module(module)) {
        g_filling = &actions_;
        g_category.clear();
        g_fill_failed = false;
        const void* callback = reg.convention == Convention::host ? reinterpret_cast<const void*>(&announce_host)
                                                                  : reinterpret_cast<const void*>(&announce_stdcall);
        const std::uint32_t reg_args[4] = {word(callback), 0, 0, 0};
        ForeignResult registration =
            call_foreign(reinterpret_cast<const void*>(reg.address), reg.convention, reg_args, 4);
        if (!registration.returned()) throw Failure(foreign_fault_message(registration));
        if (g_fill_failed) {
            release_library(module);
            throw std::bad_alloc();
        }
    }
    module_ = module;
    loaded_ = true;
}

}  // namespace ov
