// The owner types the module's Windows code releases its resources with, on the real system:
// the thread's last error survives every release, a moved selection is undone once, and a
// paint scope paints what was invalid and ends the painting. OV_TEST_USES_DESKTOP
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>

#include "support/owners_win.h"

namespace {

// A release function that fails the way a real one can, setting its own code.
struct noisy_traits {
    using pointer = int;
    static int released;
    static pointer none() { return 0; }
    static bool valid(pointer p) { return p != 0; }
    static void close(pointer) {
        ++released;
        SetLastError(ERROR_INVALID_HANDLE);
    }
};
int noisy_traits::released = 0;
using noisy = ov::unique_resource<noisy_traits>;

}  // namespace

TEST(PreserveLastError, TheCodeBeforeTheScopeIsTheCodeAfterIt) {
    struct Row {
        const char* note;
        DWORD before;
    } rows[] = {
        {"a failure's code", ERROR_ACCESS_DENIED},
        {"no code at all", 0},
        {"a code no function sets", 0xDEADBEEF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        SetLastError(row.before);
        {
            ov::preserve_last_error keep;
            SetLastError(ERROR_FILE_NOT_FOUND);
            // A real call that sets its own code inside the scope.
            EXPECT_EQ(GetFileAttributesA("Z:\\no such folder here\\x"), INVALID_FILE_ATTRIBUTES);
            EXPECT_NE(GetLastError(), row.before);
        }
        EXPECT_EQ(GetLastError(), row.before);
    }
}

TEST(PreserveLastError, NestedScopesEachGiveBackTheirOwn) {
    SetLastError(1);
    {
        ov::preserve_last_error outer;
        SetLastError(2);
        {
            ov::preserve_last_error inner;
            SetLastError(3);
        }
        EXPECT_EQ(GetLastError(), 2u);
    }
    EXPECT_EQ(GetLastError(), 1u);
}

TEST(PreserveLastError, OwnersReleaseWithoutChangingIt) {
    noisy_traits::released = 0;
    SetLastError(ERROR_SHARING_VIOLATION);
    { noisy owner(7); }
    EXPECT_EQ(noisy_traits::released, 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // reset() and a moved-over owner release as well, and keep the code too.
    noisy a(1), b(2);
    SetLastError(ERROR_HANDLE_EOF);
    a.reset(3);
    a = std::move(b);
    EXPECT_EQ(noisy_traits::released, 3);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    a.reset();
    EXPECT_EQ(noisy_traits::released, 4);
    // A real handle closed by its owner: the failure code read before stays.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    SetLastError(ERROR_PATH_NOT_FOUND);
    { ov::unique_handle owner(event); }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);  // closed: the handle is no more
    // A scope guard's cleanup likewise.
    SetLastError(ERROR_DISK_FULL);
    {
        ov::scope_exit cleanup([] { SetLastError(ERROR_INVALID_PARAMETER); });
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

TEST(LocalBlock, FormatMessageFillsItsOwnerThroughPut) {
    // The call the module makes for a text longer than its buffer, here for a short one: the
    // block the system sizes lands in the owner, holding what a buffer of the caller's gets.
    constexpr DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char buffer[256] = {};
    DWORD want = FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr);
    ASSERT_GT(want, 0u);
    ov::unique_hlocal block;
    DWORD n = FormatMessageA(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_ACCESS_DENIED, 0,
                             reinterpret_cast<char*>(block.put()), 0, nullptr);
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(static_cast<const char*>(block.get()), n), std::string(buffer, want));
    EXPECT_GE(LocalSize(block.get()), n);
}

TEST(SelectObject, AMovedSelectionIsUndoneOnceWhenItsLastOwnerEnds) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    ov::unique_hdc dc(CreateCompatibleDC(screen));
    ov::unique_hbitmap first(CreateCompatibleBitmap(screen, 4, 4));
    ov::unique_hbitmap second(CreateCompatibleBitmap(screen, 4, 4));
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(dc && first && second);
    const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_BITMAP);
    {
        ov::select_object kept;
        EXPECT_FALSE(kept);
        {
            ov::select_object chosen(dc.get(), first.get());
            ASSERT_TRUE(chosen);
            EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), first.get());
            kept = std::move(chosen);
        }
        // The moved-from owner ended: the selection is still there.
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), first.get());
        {
            // A second selection over it, undone first: the first comes back.
            ov::select_object over(dc.get(), second.get());
            EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), second.get());
        }
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), first.get());
        SetLastError(ERROR_NOT_READY);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_BITMAP), original);
}

namespace {
RECT g_painted{};
bool g_got_dc = false;
LRESULT CALLBACK paint_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        ov::paint_scope paint(w);
        g_got_dc = paint.dc() != nullptr;
        g_painted = paint.area();
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}
}  // namespace

TEST(PaintScope, PaintsTheInvalidPartAndEndsThePainting) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = paint_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ovOwnersPaint";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w = CreateWindowExA(0, "ovOwnersPaint", "paint", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    UpdateWindow(w);
    ValidateRect(w, nullptr);
    const RECT part{5, 6, 40, 30};
    InvalidateRect(w, &part, FALSE);
    g_got_dc = false;
    UpdateWindow(w);  // sends WM_PAINT now
    EXPECT_TRUE(g_got_dc);
    EXPECT_EQ(g_painted.left, part.left);
    EXPECT_EQ(g_painted.top, part.top);
    EXPECT_EQ(g_painted.right, part.right);
    EXPECT_EQ(g_painted.bottom, part.bottom);
    // Painted and ended: nothing is left to paint.
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    DestroyWindow(w);
    UnregisterClassA("ovOwnersPaint", wc.hInstance);
}
