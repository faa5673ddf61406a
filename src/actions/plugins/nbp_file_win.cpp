#include "actions/plugins/nbp_file_win.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "actions/plugins/foreign_call_win.h"
#include "frame/call.h"
#include "frame/catalogue.h"
#include "frame/host.h"
#include "frame/paths.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "support/module_win.h"
#include "support/owners_win.h"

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

// A file's identity: the volume it is on and its index there. Two paths with the same
// identity name one file, whatever their spelling (case, relative parts, short names).
struct FileIdentity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    bool operator==(const FileIdentity&) const = default;
};

// False, with the system's last error, when the file cannot be opened or asked.
bool read_identity(const char* path, FileIdentity& identity) {
    unique_file file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// The file a loaded module was mapped from; empty (with the last error) when unknown.
std::string module_file(HMODULE module) {
    std::string name(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(module, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return std::string();
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        if (name.size() >= 32768) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return std::string();
        }
        name.resize(name.size() * 2);
    }
}

// A module in the process that the name finds, without counting a reference; or none.
HMODULE module_named(const char* name) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module)) return nullptr;
    return module;
}

// Whether the file at the path is loaded in this process already, asked of the loader by
// the file's full path: the module found is taken for it only when the file it was mapped
// from is the same file (the loader may answer a full path with a module of the same base
// name from elsewhere, its own built-in copy of a system library for instance). Unknown,
// when either file cannot be asked: then nothing is loaded (a module in use must never be
// registered again).
struct LoadedAlready {
    HMODULE module = nullptr;    // the module mapped from this file
    HMODULE candidate = nullptr;  // what the loader found for the name, this file's or not
    std::optional<std::string> unknown;
};

LoadedAlready loaded_already(const std::string& full_path) {
    LoadedAlready answer;
    answer.candidate = module_named(full_path.c_str());
    if (!answer.candidate) return answer;
    FileIdentity file, mapped;
    if (!read_identity(full_path.c_str(), file)) {
        answer.unknown = failure_reason(GetLastError());
        return answer;
    }
    const std::string from = module_file(answer.candidate);
    if (from.empty() || !read_identity(from.c_str(), mapped)) {
        answer.unknown = failure_reason(GetLastError());
        return answer;
    }
    if (file == mapped) answer.module = answer.candidate;
    return answer;
}

// An identity out-parameter: a block of the host's kind (GlobalAlloc), so that a module that
// frees what it replaces, as ours does, frees a block it may free.
unique_hglobal empty_block() {
    unique_hglobal block(GlobalAlloc(GMEM_FIXED, 1));
    if (!block) throw std::bad_alloc();
    *static_cast<char*>(block.get()) = '\0';
    return block;
}

// After the identity call: whether the out-parameter holds a text the other module handed
// over. One that still holds the module's own empty block leaves it to its owner to release;
// otherwise the block is given up, as a block the other module replaced was its to free. The
// same address is not proof enough: a module that frees the block it replaces may be given
// that very address for its own text, or may free it and leave the pointer.
bool handed_over(const char* slot, unique_hglobal& mine) {
    const auto* block = static_cast<const char*>(mine.get());
    if (slot == block && HeapValidate(GetProcessHeap(), 0, block) && *block == '\0') return false;
    mine.release();
    return slot != nullptr;
}

}  // namespace

void release_foreign_library(HMODULE module) {
    std::uint32_t arg = word(module);
    call_foreign(reinterpret_cast<const void*>(&FreeLibrary), Convention::stdcall, &arg, 1);
}

TNbpFile::TNbpFile(std::string path) : path_(std::move(path)) { g_filling = &actions_; }

TNbpFile::~TNbpFile() {
    if (g_filling == &actions_) g_filling = nullptr;
    module_.reset();
    release_handed_texts();
}

// The identity texts are the host's to keep and release (GlobalFree), and the inspection is
// the host here. Released once the library is gone, and only a block of the process heap,
// where GlobalAlloc's fixed blocks live, that still holds the text read from it: a module
// that handed out a buffer of its own, or freed its texts itself at its unloading, has
// nothing freed twice. A library left loaded after a fault keeps them.
void TNbpFile::release_handed_texts() {
    const std::string* read[3] = {&name_, &author_, &hint_};
    for (int i = 0; i < 3; ++i) {
        const char* block = handed_[i];
        if (!block) continue;
        bool seen = false;
        for (int j = 0; j < i; ++j) seen = seen || handed_[j] == block;
        if (!seen && HeapValidate(GetProcessHeap(), 0, block) && foreign_text(block) == *read[i])
            GlobalFree(const_cast<char*>(block));
    }
}

std::optional<std::string> TNbpFile::load() {
    if (!loaded_ && !failure_) {
        failure_ = load_module();
        loaded_ = !failure_;
    }
    return failure_;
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

// A module that was in the process before this inspection: none of its code is run again.
// A library that is no plug-in (a system library the process uses) answers as any library
// without the functions; only a plug-in in use is kept from being called again.
std::optional<std::string> TNbpFile::answer_loaded(HMODULE module) {
    const Procedure init = find_procedure(module, "nbInitPlugIn", "_nbInitPlugIn", "_nbInitPlugIn@16");
    const Procedure reg = find_procedure(module, "nbRegisterPlugIn", "_nbRegisterPlugIn", "_nbRegisterPlugIn@16");
    if (!init.address || !reg.address) return message(MsgNbpNoProcedures);
    if (module != module_instance()) return message(MsgNbpInUse, path_);
    load_own_identity();
    return std::nullopt;
}

std::optional<std::string> TNbpFile::load_module() {
    const char* path = path_.c_str();
    if (!file_exists(path)) return message(MsgNbpMissingFile, path_);

    const LoadedAlready before = loaded_already(sys::full_path(path));
    if (before.unknown) return before.unknown;
    if (before.module) return answer_loaded(before.module);
    // What the loader finds for the path as given (the library search applies to a relative
    // one): a module that LoadLibrary hands back and that was found before it ran was loaded
    // already, whatever the name it was found by.
    const HMODULE given = module_named(path);

    // Loading runs the other module's start-up code.
    std::uint32_t path_arg = word(path);
    SetLastError(0);
    ForeignResult loading =
        call_foreign(reinterpret_cast<const void*>(&LoadLibraryA), Convention::stdcall, &path_arg, 1);
    const DWORD load_error = GetLastError();
    if (!loading.returned()) return foreign_fault_message(loading);
    unique_foreign_library library(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(loading.value)));
    if (!library) return message(MsgNbpCannotLoad, failure_reason(load_error));
    // This LoadLibrary only counted one more user of such a module; the owner gives it back.
    if (library.get() == before.candidate || library.get() == given) return answer_loaded(library.get());

    const Procedure init = find_procedure(library.get(), "nbInitPlugIn", "_nbInitPlugIn", "_nbInitPlugIn@16");
    const Procedure reg =
        find_procedure(library.get(), "nbRegisterPlugIn", "_nbRegisterPlugIn", "_nbRegisterPlugIn@16");
    if (!init.address || !reg.address) return message(MsgNbpNoProcedures);

    unique_hglobal mine[3] = {empty_block(), empty_block(), empty_block()};
    char* title = static_cast<char*>(mine[0].get());
    char* publisher = static_cast<char*>(mine[1].get());
    char* hint = static_cast<char*>(mine[2].get());
    const std::uint32_t init_args[4] = {0, word(&title), word(&publisher), word(&hint)};
    ForeignResult identity = call_foreign(reinterpret_cast<const void*>(init.address), init.convention, init_args, 4);
    if (identity.returned()) {
        name_ = foreign_text(title);
        author_ = foreign_text(publisher);
        hint_ = foreign_text(hint);
    }
    const char* const slots[3] = {title, publisher, hint};
    for (int i = 0; i < 3; ++i)
        if (handed_over(slots[i], mine[i]) && identity.returned()) handed_[i] = slots[i];
    // From a fault on the library stays loaded: code that faulted may have left threads,
    // hooks or windows behind, and unmapping it would turn them into a crash of the host.
    if (!identity.returned()) {
        library.release();
        return foreign_fault_message(identity);
    }

    if (!is_effect_module(library.get())) {
        g_filling = &actions_;
        g_category.clear();
        g_fill_failed = false;
        const void* callback = reg.convention == Convention::host ? reinterpret_cast<const void*>(&announce_host)
                                                                  : reinterpret_cast<const void*>(&announce_stdcall);
        const std::uint32_t reg_args[4] = {word(callback), 0, 0, 0};
        ForeignResult registration =
            call_foreign(reinterpret_cast<const void*>(reg.address), reg.convention, reg_args, 4);
        if (!registration.returned()) {
            library.release();
            std::fill(std::begin(handed_), std::end(handed_), nullptr);
            return foreign_fault_message(registration);
        }
        if (g_fill_failed) throw std::bad_alloc();
    }
    module_ = std::move(library);
    return std::nullopt;
}

}  // namespace ov
