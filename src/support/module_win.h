// The module's own instance handle: the string table, the icons and the window classes
// registered by the module are found through it.
#pragma once

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ov {

inline HINSTANCE module_instance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace ov
