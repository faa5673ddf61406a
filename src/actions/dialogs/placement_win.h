// Where the module's font and colour dialogs open: on the first monitor, centred across, a
// third of the way down.
#pragma once

#include <windows.h>

namespace ov::dialogs {

void place_on_first_monitor(HWND dialog);

}  // namespace ov::dialogs
