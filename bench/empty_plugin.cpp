// The empty library the load benchmark pairs the module with: a plug-in with the host's six
// entry points that do next to nothing (one std::string, so that the C++ runtime is linked as
// in any C++ plug-in), built by the same compiler driver with the same link options.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#define NBCALL __attribute__((regparm(3), stdcall))

namespace {
std::string g_title = "empty";

void hand_over(char** slot, const std::string& text) {
    if (*slot) GlobalFree(*slot);
    *slot = static_cast<char*>(GlobalAlloc(GMEM_FIXED, text.size() + 1));
    if (*slot) std::memcpy(*slot, text.c_str(), text.size() + 1);
}
}  // namespace

extern "C" {
NBCALL void nbInitPlugIn(void*, char** title, char** publisher, char** hint) {
    hand_over(hint, g_title);
    hand_over(title, g_title);
    hand_over(publisher, g_title);
}
NBCALL void nbRegisterPlugIn(void*, void*, void*, void*) {}
NBCALL void nbRegisterScriptProcessor(void*) {}
NBCALL void nbRegisterInterfaceAccess(void*) {}
NBCALL std::int32_t nbExecAction(std::int32_t, const char* const*) { return 1; }
NBCALL void nbMessage() {}
}
