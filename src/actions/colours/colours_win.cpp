// The colour of the screen pixel under the mouse cursor.
#include <windows.h>

#include "frame/call.h"
#include "support/colour_text.h"
#include "support/owners_win.h"

namespace ov {

// Black when the screen cannot be reached; a pixel GetPixel cannot read gives its error
// value, all bits set, which reads as white.
bool ovColorUnderCursor(Call& c) {
    std::uint32_t value = 0;
    {
        window_dc screen(nullptr);  // the whole screen
        POINT at{};
        if (screen.get() && GetCursorPos(&at)) value = GetPixel(screen.get(), at.x, at.y);
    }
    c.set(0, colour::host_text(value));
    return true;
}

}  // namespace ov
