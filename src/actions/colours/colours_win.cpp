// The colour of the screen pixel under the mouse cursor.
#include <windows.h>

#include "call.h"
#include "colour_text.h"

namespace ov {

namespace {
// The whole screen's device context, released on every path.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};
}  // namespace

// Black when the screen cannot be reached; a pixel GetPixel cannot read gives its error
// value, all bits set, which reads as white.
bool ovColorUnderCursor(Call& c) {
    std::uint32_t value = 0;
    {
        ScreenDC screen;
        POINT at{};
        if (screen.get() && GetCursorPos(&at)) value = GetPixel(screen.get(), at.x, at.y);
    }
    c.set(0, colour::host_text(value));
    return true;
}

}  // namespace ov
