// The screen-area selection through the real exports, driven as a person would: a second
// thread waits for the selection form over a screen the test painted, moves the mouse, drags,
// clicks and types with SendInput, and looks at what the screen shows; the saved BMP is then
// held against the frozen image.
// OV_TEST_USES_DESKTOP
#include <windows.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "bmp_reader.h"
#include "dialog_driver.h"
#include "file_security.h"
#include "ovtest.h"
#include "painted_window.h"
#include "recorder.h"
#include "system_input.h"

using ovtest::BmpFile;
using ovtest::Loaded;
using ovtest::PaintedWindow;
using ovtest::input::key;
using ovtest::input::mouse_button;
using ovtest::input::press;

namespace {

constexpr const char* kForm = "TScreenAreaForm";
constexpr const char* kHint = "TScreenAreaHint";
constexpr COLORREF kRed = RGB(255, 0, 0), kLime = RGB(0, 255, 0);

// True once `done` holds, within `ms` milliseconds.
bool eventually(const std::function<bool()>& done, unsigned ms = 2000) {
    for (unsigned waited = 0;; waited += 10) {
        if (done()) return true;
        if (waited >= ms) return false;
        Sleep(10);
    }
}

// The cursor is where the test put it before anything is pressed there.
void move_to(int x, int y) {
    if (ovtest::input::mouse_to(x, y)) return;
    POINT p{};
    GetCursorPos(&p);
    ADD_FAILURE() << "cursor at " << p.x << "," << p.y << ", not " << x << "," << y;
}

void drag(int x1, int y1, int x2, int y2) {
    EXPECT_TRUE(ovtest::input::drag(x1, y1, x2, y2)) << "the cursor missed a point of the drag from " << x1 << ","
                                                     << y1 << " to " << x2 << "," << y2;
}

COLORREF screen_pixel(int x, int y) {
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return c;
}

// The pattern's colour as the screen reports it.
COLORREF pattern(int x, int y) {
    const std::uint32_t c = ovtest::position_colour(x, y);
    return RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
}

bool screen_shows(int x, int y, COLORREF c) {
    if (eventually([&] { return screen_pixel(x, y) == c; })) return true;
    std::printf("at %d,%d the screen shows %06lX, not %06lX\n", x, y, static_cast<unsigned long>(screen_pixel(x, y)),
                static_cast<unsigned long>(c));
    return false;
}

std::string hint_text() {
    auto hints = ovtest::process_windows(kHint);
    return hints.empty() ? std::string("(no tooltip)") : ovtest::window_text(hints[0]);
}

bool hint_reads(const std::string& text) {
    return eventually([&] { return hint_text() == text; });
}

// Who holds the foreground: what a failing check says instead of a bare handle.
std::string foreground_owner() {
    HWND w = GetForegroundWindow();
    if (!w) return "no window";
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    return "class \"" + ovtest::window_class(w) + "\" titled \"" + ovtest::window_text(w) + "\" of " +
           (process == GetCurrentProcessId() ? std::string("this process") : "process " + std::to_string(process));
}

bool form_gone(HWND form) {
    return eventually([&] { return !IsWindow(form) || !IsWindowVisible(form); }, 3000);
}

// The screen the user sees: every pixel names its position. The host's windows lie beneath.
class ScreenArea : public ::testing::Test {
protected:
    ScreenArea()
        : watchdog_(120),
          screen_("pattern", WS_POPUP, WS_EX_TOPMOST, RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
                  ovtest::position_colour) {
        m_.host().create_windows();
        SetForegroundWindow(screen_.get());
        SetActiveWindow(screen_.get());
        PaintedWindow::settle();
        dir_ = ovtest::scratch_dir();
        path_ = dir_ + "\\area.bmp";
    }

    // Runs the action with the colours given; `steps` act on the form once it is in front.
    // Answers the action's flag.
    std::int32_t select(const std::function<void(HWND)>& steps, const std::string& selecting = "",
                        const std::string& selected = "", const std::string& path = "") {
        // What an earlier form covered is painted again before this one freezes the screen.
        PaintedWindow::settle();
        // The form takes the foreground from the window that has it: that must be ours.
        EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == screen_.get(); }))
            << "the pattern is in front before the action, not the window of " << foreground_owner();
        bool host_disabled = false;
        ovtest::DialogDriver driver(
            [&](HWND form) {
                EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == form; }))
                    << "the form is in front, not the window of " << foreground_owner();
                RECT r{};
                GetWindowRect(form, &r);
                EXPECT_EQ(r.left, 0);
                EXPECT_EQ(r.top, 0);
                EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
                EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
                EXPECT_EQ(GetWindowLongA(form, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0) << "no border";
                EXPECT_NE(GetWindowLongA(form, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
                host_disabled = !IsWindowEnabled(m_.host().workform()) && !IsWindowEnabled(m_.host().application()) &&
                                !IsWindowEnabled(screen_.get());
                steps(form);
                if (!form_gone(form)) {
                    ADD_FAILURE() << "the form is still open";
                    PostMessageA(form, WM_CLOSE, 0, 0);
                }
            },
            kForm, 10000);
        m_.clear();
        const std::int32_t answer = m_.run("ovScreenAreaShot", {selecting, selected, path.empty() ? path_ : path, "R"});
        driver.join();
        EXPECT_TRUE(driver.found());
        EXPECT_TRUE(host_disabled) << "the host's windows take no input while the form is open";
        EXPECT_TRUE(IsWindowEnabled(m_.host().workform()));
        EXPECT_TRUE(IsWindowEnabled(m_.host().application()));
        EXPECT_TRUE(IsWindowEnabled(screen_.get()));
        EXPECT_EQ(GetActiveWindow(), screen_.get()) << "the window that was active is active again";
        EXPECT_TRUE(ovtest::process_windows(kForm).empty());
        EXPECT_TRUE(ovtest::process_windows(kHint).empty());
        return answer;
    }

    // The file holds the frozen screen's rectangle.
    void expect_picture(int left, int top, int width, int height, ovtest::Caller = {}) {
        const BmpFile f = ovtest::read_bmp(path_);
        ASSERT_TRUE(f.ok) << f.problem;
        EXPECT_EQ(f.width, width);
        EXPECT_EQ(f.height, height);
        EXPECT_EQ(f.bits, ovtest::display_bits());
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) differing += f.at(x, y) != ovtest::position_colour(left + x, top + y);
        EXPECT_EQ(differing, 0) << "pixels other than the frozen image's";
    }

    void expect_result(std::int32_t answer, const char* result, ovtest::Caller = {}) {
        EXPECT_EQ(answer, 1);
        auto writes = m_.writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], (std::pair<std::string, std::string>{"R", result}));
    }

    ovtest::Watchdog watchdog_;
    Loaded m_;
    PaintedWindow screen_;
    std::string dir_, path_;
};

}  // namespace

TEST_F(ScreenArea, DragThenEnterSavesTheRectangleOfTheFrozenImage) {
    const std::int32_t answer = select([&](HWND) {
        // Crosshair before any press: two red lines cross at the cursor.
        move_to(50, 60);
        EXPECT_TRUE(screen_shows(50, 500, kRed));
        EXPECT_TRUE(screen_shows(51, 500, kRed));
        EXPECT_TRUE(screen_shows(700, 60, kRed));
        EXPECT_TRUE(screen_shows(700, 61, kRed));
        EXPECT_TRUE(hint_reads("50,60"));
        // The tooltip: right of the cursor and below it, in the system's tooltip colour.
        auto hints = ovtest::process_windows(kHint);
        ASSERT_EQ(hints.size(), 1u);
        RECT tip{};
        GetWindowRect(hints[0], &tip);
        EXPECT_EQ(tip.left, 60);
        EXPECT_GT(tip.top, 60);
        EXPECT_GT(tip.right - tip.left, 10);
        EXPECT_TRUE(screen_shows(tip.right - 3, tip.top + 2, GetSysColor(COLOR_INFOBK)));

        move_to(100, 80);
        mouse_button(MOUSEEVENTF_LEFTDOWN);
        EXPECT_TRUE(screen_shows(50, 500, pattern(50, 500))) << "the crosshair moved on";
        move_to(200, 150);
        move_to(300, 230);
        // Four red bands two pixels wide, over the frozen image.
        for (auto [x, y] : {std::pair{100, 400}, {101, 400}, {300, 500}, {301, 500}, {600, 80}, {600, 81}, {600, 230},
                            {600, 231}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_TRUE(screen_shows(x, y, kRed));
        }
        EXPECT_TRUE(screen_shows(99, 400, pattern(99, 400)));
        EXPECT_TRUE(screen_shows(102, 400, pattern(102, 400)));
        EXPECT_TRUE(hint_reads("300,230 - 200,150"));
        mouse_button(MOUSEEVENTF_LEFTUP);
        // Chosen: the lines stay, now lime green.
        for (auto [x, y] : {std::pair{100, 400}, {301, 500}, {600, 80}, {600, 231}}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_TRUE(screen_shows(x, y, kLime));
        }
        move_to(500, 400);
        EXPECT_TRUE(hint_reads("500,400 - 200,150"));
        EXPECT_TRUE(screen_shows(500, 300, pattern(500, 300))) << "no crosshair once chosen";
        press(VK_RETURN);
    });
    expect_result(answer, "True");
    expect_picture(100, 80, 200, 150);
}

TEST_F(ScreenArea, EveryDirectionOfADragGivesTheSamePicture) {
    const struct {
        const char* name;
        int x1, y1, x2, y2;
    } rows[] = {
        {"right to left", 300, 80, 100, 230},
        {"bottom to top", 100, 230, 300, 80},
        {"right to left and bottom to top", 300, 230, 100, 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DeleteFileA(path_.c_str());
        const std::int32_t answer = select([&](HWND) {
            drag(row.x1, row.y1, row.x2, row.y2);
            press(VK_RETURN);
        });
        expect_result(answer, "True");
        expect_picture(100, 80, 200, 150);
    }
}

TEST_F(ScreenArea, ASmallDragTakesThePixelsBetweenItsCorners) {
    const std::int32_t answer = select([&](HWND) {
        drag(10, 10, 20, 20);
        press(VK_RETURN);
    });
    expect_result(answer, "True");
    expect_picture(10, 10, 10, 10);
}

TEST_F(ScreenArea, CtrlAndAClickTakeThePictureInTheColoursGiven) {
    const COLORREF blue = RGB(0, 0, 255), yellow = RGB(255, 255, 0);
    const std::int32_t answer = select(
        [&](HWND) {
            move_to(400, 300);
            mouse_button(MOUSEEVENTF_LEFTDOWN);
            move_to(500, 350);
            move_to(640, 480);
            EXPECT_TRUE(screen_shows(400, 100, blue));
            EXPECT_TRUE(screen_shows(641, 700, blue));
            mouse_button(MOUSEEVENTF_LEFTUP);
            EXPECT_TRUE(screen_shows(400, 100, yellow));
            EXPECT_TRUE(screen_shows(900, 481, yellow));
            move_to(800, 700);
            key(VK_CONTROL, false);
            mouse_button(MOUSEEVENTF_LEFTDOWN);
            mouse_button(MOUSEEVENTF_LEFTUP);
            key(VK_CONTROL, true);
        },
        " 0,0,255 ", "255,255,0");
    expect_result(answer, "True");
    expect_picture(400, 300, 240, 180);
}

TEST_F(ScreenArea, WaysOfLeavingWithoutAPicture) {
    const struct {
        const char* name;
        std::function<void(HWND)> steps;
    } rows[] = {
        {"Esc while dragging",
         [](HWND) {
             move_to(100, 100);
             mouse_button(MOUSEEVENTF_LEFTDOWN);
             move_to(200, 200);
             press(VK_ESCAPE);
         }},
        {"Esc on a chosen rectangle",
         [](HWND) {
             drag(100, 100, 200, 200);
             press(VK_ESCAPE);
         }},
        {"the system's close command", [](HWND form) { PostMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expect_result(select(row.steps), "Cancel");
        EXPECT_FALSE(ovtest::exists(path_));
    }
}

TEST_F(ScreenArea, DroppedRectanglesLeaveNothingForEnter) {
    const struct {
        const char* name;
        std::function<void()> steps;
    } rows[] = {
        {"a click without a move",
         [] {
             move_to(150, 150);
             mouse_button(MOUSEEVENTF_LEFTDOWN);
             mouse_button(MOUSEEVENTF_LEFTUP);
         }},
        {"a horizontal drag", [] { drag(100, 100, 300, 100); }},
        {"a vertical drag", [] { drag(100, 100, 100, 300); }},
        {"a right-button drag",
         [] {
             move_to(100, 100);
             mouse_button(MOUSEEVENTF_RIGHTDOWN);
             move_to(300, 300);
             mouse_button(MOUSEEVENTF_RIGHTUP);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int32_t answer = select([&](HWND form) {
            row.steps();
            press(VK_RETURN);
            Sleep(300);
            EXPECT_TRUE(IsWindowVisible(form)) << "Enter does nothing without a rectangle";
            // Back in crosshair mode: the lines cross at the cursor again.
            move_to(400, 410);
            EXPECT_TRUE(screen_shows(400, 700, kRed));
            EXPECT_TRUE(screen_shows(900, 410, kRed));
            EXPECT_TRUE(eventually([] { return hint_text().rfind("400,410", 0) == 0; })) << hint_text();
            press(VK_ESCAPE);
        });
        expect_result(answer, "Cancel");
        EXPECT_FALSE(ovtest::exists(path_));
    }
}

TEST_F(ScreenArea, ARightPressClearsTheTooltipUntilTheNextMove) {
    const std::int32_t answer = select([&](HWND) {
        move_to(222, 111);
        EXPECT_TRUE(hint_reads("222,111"));
        mouse_button(MOUSEEVENTF_RIGHTDOWN);
        EXPECT_TRUE(eventually([] { return ovtest::process_windows(kHint).empty(); })) << "tooltip hidden";
        mouse_button(MOUSEEVENTF_RIGHTUP);
        move_to(223, 112);
        EXPECT_TRUE(hint_reads("223,112"));
        press(VK_ESCAPE);
    });
    expect_result(answer, "Cancel");
}

// The system may activate the tooltip although it never asks to be (Wine does when the
// foreground comes back to the host's thread): the keys must still reach the form.
TEST_F(ScreenArea, KeysReachTheFormAfterTheTooltipIsActivated) {
    const std::int32_t answer = select([&](HWND form) {
        move_to(300, 310);
        ASSERT_TRUE(hint_reads("300,310"));
        auto hints = ovtest::process_windows(kHint);
        ASSERT_EQ(hints.size(), 1u);
        ASSERT_TRUE(SetForegroundWindow(hints[0]));
        press(VK_ESCAPE);
        EXPECT_TRUE(form_gone(form)) << "Esc closes the form, not the window of " << foreground_owner();
    });
    expect_result(answer, "Cancel");
}

TEST_F(ScreenArea, AFileThatCannotBeWrittenIsAFailureWithItsReason) {
    const std::string path = dir_ + "\\missing\\area.bmp";
    const std::int32_t answer = select(
        [&](HWND) {
            drag(10, 10, 60, 60);
            press(VK_RETURN);
        },
        "", "", path);
    EXPECT_EQ(answer, 0);
    auto writes = m_.writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (std::pair<std::string, std::string>{
                             "LastError", "Cannot create file \"" + ovtest::full_path(path) + "\". " +
                                              ovtest::system_text(ERROR_PATH_NOT_FOUND)}));
    EXPECT_EQ(writes[1], (std::pair<std::string, std::string>{"R", "False"}));
    EXPECT_FALSE(ovtest::exists(dir_ + "\\missing"));
}

TEST_F(ScreenArea, AnEarlierFileIsReplacedOnlyByAWholePicture) {
    ovtest::write_file(path_, "earlier picture");
    auto names = [&] {
        std::set<std::string> found;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir_ + "\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return found;
        do {
            if (fd.cFileName[0] != '.') found.insert(fd.cFileName);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
        return found;
    };
    {
        // Every write of the module fails as on a full disk.
        struct WriteTag {};
        ovtest::Recorder<WriteTag, BOOL(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)> write(
            m_.host().module(), "kernel32.dll", "WriteFile", FALSE, ERROR_DISK_FULL);
        ASSERT_TRUE(write.ok());
        const std::int32_t answer = select([&](HWND) {
            drag(10, 10, 60, 60);
            press(VK_RETURN);
        });
        EXPECT_EQ(answer, 0);
        EXPECT_GE(write.count(), 1u);
        EXPECT_EQ(m_.writes(), (std::vector<std::pair<std::string, std::string>>{
                                   {"LastError", ovtest::system_text(ERROR_DISK_FULL)}, {"R", "False"}}));
        EXPECT_EQ(ovtest::read_file(path_), "earlier picture");
        EXPECT_EQ(names(), (std::set<std::string>{"area.bmp"})) << "no temporary file left";
    }
    const std::int32_t answer = select([&](HWND) {
        drag(100, 80, 300, 230);
        press(VK_RETURN);
    });
    expect_result(answer, "True");
    expect_picture(100, 80, 200, 150);
    EXPECT_EQ(names(), (std::set<std::string>{"area.bmp"}));
}

TEST_F(ScreenArea, AnEarlierFileKeepsItsAccessAndAReadOnlyHiddenOrSystemOneIsNotReplaced) {
    // The rules of every writer that replaces a file (test_replacing has them all): the
    // replaced file keeps its owner and access list, and a read-only, hidden or system file is
    // refused as access denied before anything is written.
    ovtest::write_file(path_, "earlier picture");
    ovtest::make_private(path_);
    const std::string security = ovtest::security_text(path_);
    auto take = [&] {
        return select([&](HWND) {
            drag(100, 80, 300, 230);
            press(VK_RETURN);
        });
    };
    expect_result(take(), "True");
    expect_picture(100, 80, 200, 150);
    EXPECT_EQ(ovtest::security_text(path_), security);

    for (DWORD attribute : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
        SCOPED_TRACE(attribute);
        ovtest::write_file(path_, "earlier picture");
        ASSERT_TRUE(SetFileAttributesA(path_.c_str(), attribute));
        EXPECT_EQ(take(), 0);
        EXPECT_EQ(m_.writes(),
                  (std::vector<std::pair<std::string, std::string>>{
                      {"LastError", "Cannot create file \"" + ovtest::full_path(path_) + "\". " +
                                        ovtest::system_text(ERROR_ACCESS_DENIED)},
                      {"R", "False"}}));
        EXPECT_EQ(ovtest::read_file(path_), "earlier picture");
        EXPECT_EQ(ovtest::listing(dir_), (std::set<std::string>{"area.bmp"})) << "nothing written beside it";
        ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}
