// The six entry points the host calls, in its own calling convention.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "frame/call.h"
#include "frame/catalogue.h"
#include "frame/host.h"
#include "frame/string_ids.h"
#include "frame/sys.h"

namespace {

// Replaces the host's block (if any) by a fresh GMEM_FIXED copy of the text; the host owns it.
void hand_over(char** slot, const std::string& text) {
    if (*slot) ov::sys::global_free(*slot);
    *slot = nullptr;
    void* block = ov::sys::global_alloc(text.size() + 1);
    if (!block) return;
    std::memcpy(block, text.c_str(), text.size() + 1);
    *slot = static_cast<char*>(block);
}

// The boundary rule for an unhandled failure: its message goes into LastError, nothing else
// is written, the host receives 0. Writing LastError can itself fail (no memory); then the
// host still gets its 0 and nothing escapes.
void report_unhandled(std::exception_ptr error) noexcept {
    try {
        ov::host::set_variable("LastError", ov::unhandled_message(error).c_str());
    } catch (...) {
    }
}

}  // namespace

extern "C" {

NBCALL void nbInitPlugIn(void* /*window*/, char** title, char** publisher, char** hint) noexcept {
    try {
        hand_over(hint, ov::message(ov::IdsHint));
        hand_over(title, ov::message(ov::IdsTitle));
        hand_over(publisher, ov::message(ov::IdsPublisher));
    } catch (...) {
    }
}

NBCALL void nbRegisterPlugIn(ov::HostAddActionFn add_action, void* /*reserved*/, ov::HostGetVarFn get_var,
                             ov::HostSetVarFn set_var) noexcept {
    ov::g_host.add_action = add_action;
    ov::g_host.get_var = get_var;
    ov::g_host.set_var = set_var;
    try {
        ov::announce_catalogue();
    } catch (...) {
    }
}

NBCALL void nbRegisterScriptProcessor(ov::HostPlayScriptFn play_script) noexcept {
    ov::g_host.play_script = play_script;
}

NBCALL void nbRegisterInterfaceAccess(ov::HostInterfaceFn interface_query) noexcept {
    ov::g_host.interface_query = interface_query;
}

NBCALL std::int32_t nbExecAction(std::int32_t number, const char* const* params) noexcept {
    try {
        return ov::dispatch(number, params) ? 1 : 0;
    } catch (...) {
        report_unhandled(std::current_exception());
    }
    return 0;
}

// The host passes nothing the module uses; any register arguments are simply ignored.
NBCALL void nbMessage() noexcept {}

}  // extern "C"

// std::terminate is never reached (every export catches everything); its default handler
// would only drag the C++ name demangler into the module.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
