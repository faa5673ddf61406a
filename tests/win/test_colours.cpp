// The "Colors" actions through the real module; the colour under the cursor is read from a
// real window of a known colour on the display.
// OV_TEST_USES_DESKTOP
#include "ovtest.h"

using ovtest::Loaded;

namespace {
using Writes = std::vector<std::pair<std::string, std::string>>;
}

// Every row expects success and one write, even for a wrong count of numbers, which gives black.
// The odd rows show how the parts combine: red sits in the lowest byte, green above it and blue
// above that. Red 256 therefore carries into green and gives 000100, blue 256 falls outside the 24
// bits and gives 000000, and red -1 sets all the bits. In "10 ,20,30" the space after 10 makes
// that part read as 0.
TEST(Colours, Conversions) {
    struct Row {
        const char* action;
        const char* param;
        const char* want;
    } rows[] = {
        {"ovNeoColorToRgb", "255,128,0", "FF8000"},
        {"ovNeoColorToRgb", "10, 20, 30", "0A141E"},
        {"ovNeoColorToRgb", "10 ,20,30", "00141E"},
        {"ovNeoColorToRgb", "1,2", "000000"},
        {"ovNeoColorToRgb", "1,2,3,4", "000000"},
        {"ovNeoColorToRgb", "0,0,256", "000000"},
        {"ovNeoColorToRgb", "256,0,0", "000100"},
        {"ovNeoColorToRgb", "-1,0,0", "FFFFFF"},
        {"ovNeoColorToRgb", "$FF,x80,0", "FF8000"},
        {"ovRgbToNeoColor", "#FF8000", "255,128,0"},
        {"ovRgbToNeoColor", "ff8000", "255,128,0"},
        {"ovRgbToNeoColor", "  #0a0B0c\t", "10,11,12"},
        {"ovRgbToNeoColor", "FF80", "0,0,0"},
        {"ovRgbToNeoColor", "", "0,0,0"},
    };
    Loaded m;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.action << " " << r.param);
        m.clear();
        EXPECT_EQ(m.run(r.action, {r.param, "C"}), 1);
        EXPECT_EQ(m.writes(), (Writes{{"C", r.want}}));
    }
}

// One leading # is dropped and the six characters left are read in pairs, with a $ put in front of
// the pair. "##FF800" thus fails at its first pair, #F, and "12345G" at its third, 5G. C gets no
// fallback value here.
TEST(Colours, AMalformedHexadecimalPairIsAnUnhandledFailure) {
    Loaded m;
    EXPECT_EQ(m.run("ovRgbToNeoColor", {"##FF800", "C"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"LastError", "'$#F' is not a valid integer value"}}));
    m.clear();
    EXPECT_EQ(m.run("ovRgbToNeoColor", {"12345G", "C"}), 0);
    EXPECT_EQ(m.writes(), (Writes{{"LastError", "'$5G' is not a valid integer value"}}));
}

namespace {
// A borderless top-most window filled with one colour, shown and painted.
class SolidWindow {
public:
    SolidWindow(COLORREF colour, RECT at) : brush_(CreateSolidBrush(colour)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        // DefWindowProcA erases the background with the class brush, so the window needs no paint
        // code of its own.
        wc.hbrBackground = brush_;
        // The name is fixed, so one of these windows must be gone before the next is made;
        // otherwise the new one would get the old class and its brush.
        wc.lpszClassName = "OvSolidColour";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "OvSolidColour", "", WS_POPUP | WS_VISIBLE, at.left,
                                at.top, at.right - at.left, at.bottom - at.top, nullptr, nullptr, wc.hInstance, nullptr);
        UpdateWindow(hwnd_);
        pump();
    }
    // The window goes before its class, because Windows refuses to unregister a class that still
    // has a window.
    ~SolidWindow() {
        DestroyWindow(hwnd_);
        UnregisterClassA("OvSolidColour", GetModuleHandleA(nullptr));
        DeleteObject(brush_);
    }
    HWND hwnd() const { return hwnd_; }
    static void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

private:
    HBRUSH brush_;
    HWND hwnd_ = nullptr;
};

// The action's answer once the display shows what the window painted (mapping a window
// on the X server takes a moment); after a few seconds, whatever it answers then.
std::string colour_under_cursor(Loaded& m, const std::string& expected) {
    std::string got;
    // At most 100 tries with 50 ms between them, about five seconds of waiting.
    for (int i = 0; i < 100; ++i) {
        SolidWindow::pump();
        EXPECT_EQ(m.run("ovColorUnderCursor", {"C"}), 1);
        got = m.var("C");
        if (got == expected) break;
        Sleep(50);
    }
    return got;
}
}  // namespace

TEST(Colours, ColourUnderTheCursorIsThatOfTheWindowBelowIt) {
    ovtest::Watchdog dog(60);
    Loaded m;
    struct Row {
        COLORREF colour;
        const char* want;
    } rows[] = {
        {RGB(12, 200, 77), "12,200,77"},
        {RGB(255, 255, 255), "255,255,255"},
        {RGB(0, 0, 0), "0,0,0"},
        {RGB(255, 128, 0), "255,128,0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.want);
        SolidWindow w(r.colour, RECT{100, 100, 300, 260});
        ASSERT_TRUE(w.hwnd());
        ASSERT_TRUE(SetCursorPos(180, 170));
        EXPECT_EQ(colour_under_cursor(m, r.want), r.want);
    }
    // Only the result variable is written, once per call.
    m.clear();
    SolidWindow w(RGB(1, 2, 3), RECT{100, 100, 300, 260});
    SetCursorPos(120, 120);
    colour_under_cursor(m, "1,2,3");
    // The polling above may have run the action many times, so the log is emptied again to count
    // the writes of one call.
    m.clear();
    EXPECT_EQ(m.run("ovColorUnderCursor", {"C"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"C", "1,2,3"}}));
}
