// A window of the test's own whose client area shows a picture the test chose, pixel for
// pixel, so that a shot of it can be checked against what was painted.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ovtest {

class PaintedWindow {
public:
    // `colour(x, y)` gives 0xRRGGBB for each client pixel. The window is shown, brought to the
    // top and painted before the constructor returns.
    PaintedWindow(const char* title, DWORD style, DWORD ex_style, RECT rect,
                  const std::function<std::uint32_t(int, int)>& colour);
    ~PaintedWindow();
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    HWND get() const { return hwnd_; }
    std::string handle_text() const;
    RECT window_rect() const;
    // The client area's top-left corner in screen coordinates.
    POINT client_origin() const;
    // The painted colour of a client pixel.
    std::uint32_t painted(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Handles the window's messages until the display shows the picture.
    static void settle();

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    HWND hwnd_ = nullptr;
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
    HBITMAP bitmap_ = nullptr;
};

// A colour for every screen pixel that differs from its neighbours' and names its position.
inline std::uint32_t position_colour(int x, int y) {
    return (static_cast<std::uint32_t>(x & 0xFF) << 16) | (static_cast<std::uint32_t>(y & 0xFF) << 8) |
           static_cast<std::uint32_t>(((x >> 8) & 0xF) | (((y >> 8) & 0xF) << 4));
}

}  // namespace ovtest
