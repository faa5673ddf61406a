#include "actions/graphics/screen_area_win.h"

#include <exception>
#include <string>
#include <utility>

#include "frame/call.h"
#include "frame/failure.h"
#include "frame/string_ids.h"
#include "support/modal_scope.h"
#include "support/module_win.h"

namespace ov {

namespace {

constexpr int kHintPadding = 3;
// The tooltip stands below the cursor's arrow, not under its tip.
constexpr int kHintBelowCursor = 20;

AreaSelection::Settings settings_of(const TScreenArea* area) {
    AreaSelection::Settings s;
    if (area) {
        s.LineWidth = area->LineWidth;
        s.PositionFormat = area->PositionFormat;
        s.SizeFormat = area->SizeFormat;
    }
    return s;
}

int desktop_extent(int virtual_metric, int primary_metric) {
    int n = GetSystemMetrics(virtual_metric);
    return n > 0 ? n : GetSystemMetrics(primary_metric);
}

void invalidate(HWND window, const AreaRect& r) {
    RECT rect{r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
    InvalidateRect(window, &rect, FALSE);
}

// Registers a window class of the module for the form's lifetime; a class that is already
// there (another module instance's) is left to its owner.
class window_class {
public:
    window_class(const char* name, WNDPROC proc, HCURSOR cursor) : name_(name) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = module_instance();
        wc.hCursor = cursor;
        wc.lpszClassName = name;
        if (RegisterClassExA(&wc)) {
            registered_ = true;
        } else if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            throw_last_error();
        }
    }
    ~window_class() {
        if (registered_) {
            preserve_last_error keep;
            UnregisterClassA(name_, module_instance());
        }
    }
    window_class(const window_class&) = delete;
    window_class& operator=(const window_class&) = delete;

private:
    const char* name_;
    bool registered_ = false;
};

}  // namespace

TScreenAreaForm::TScreenAreaForm(TScreenArea* area)
    : Area(area),
      width_(desktop_extent(SM_CXVIRTUALSCREEN, SM_CXSCREEN)),
      height_(desktop_extent(SM_CYVIRTUALSCREEN, SM_CYSCREEN)),
      state_(settings_of(area), width_, height_) {
    if (!area) throw Failure(message(MsgParentNotScreenArea));
    window_dc screen(nullptr);
    if (!screen) throw_last_error();
    Snapshot.reset(CreateCompatibleBitmap(screen.get(), width_, height_));
    if (!Snapshot) throw_last_error();
    snapshot_dc_.reset(CreateCompatibleDC(screen.get()));
    if (!snapshot_dc_) throw_last_error();
    snapshot_selection_ = select_object(snapshot_dc_.get(), Snapshot.get());
    font_.reset(CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma"));
}

TScreenAreaForm::~TScreenAreaForm() = default;

int TScreenAreaForm::ShowModal() {
    modal_scope modal;
    window_class form_class(kClassName, window_proc, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
    window_class hint_class(kHintClassName, hint_proc, nullptr);
    std::exception_ptr failure;
    {
        // The host's windows come back before the form goes, so that activation returns to
        // the host's window and not to another program's.
        scope_exit destroy([&] {
            modal.end();
            if (hint_) DestroyWindow(hint_);
            if (window_) DestroyWindow(window_);
        });
        CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClassName, "", WS_POPUP, 0, 0, width_, height_, modal.owner(),
                        nullptr, module_instance(), this);
        if (!window_) throw_last_error();
        CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kHintClassName, "", WS_POPUP | WS_BORDER, 0, 0,
                        0, 0, window_, nullptr, module_instance(), this);
        if (!hint_) throw_last_error();

        FormShow();
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        SetFocus(window_);
        UpdateWindow(window_);

        MSG msg;
        while (modal_result_ == 0) {
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) {
                // The host is quitting: leave the message for its own loop.
                PostQuitMessage(static_cast<int>(msg.wParam));
                close(IDCANCEL);
            } else if (got == -1) {
                close(IDCANCEL);
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        failure = error_;
    }
    if (failure) std::rethrow_exception(failure);
    return modal_result_;
}

LRESULT CALLBACK TScreenAreaForm::window_proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    TScreenAreaForm* self;
    if (message == WM_NCCREATE) {
        self = static_cast<TScreenAreaForm*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    } else {
        self = reinterpret_cast<TScreenAreaForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcA(window, message, wp, lp);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        if (self->modal_result_ == 0) self->modal_result_ = IDCANCEL;  // destroyed by someone else
        return DefWindowProcA(window, message, wp, lp);
    }
    // No exception may unwind through the system's message dispatch: it ends the form and is
    // raised again once the form has closed.
    try {
        return self->handle(message, wp, lp);
    } catch (...) {
        if (!self->error_) self->error_ = std::current_exception();
        self->close(IDCANCEL);
        return 0;
    }
}

LRESULT TScreenAreaForm::handle(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the frozen image covers everything: no flicker
        case WM_PAINT:
            FormPaint();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            SetCapture(window_);
            FormMouseDown(message == WM_LBUTTONDOWN ? AreaButton::Left
                          : message == WM_RBUTTONDOWN ? AreaButton::Right
                                                      : AreaButton::Middle,
                          (wp & MK_CONTROL) != 0);
            return 0;
        case WM_MOUSEMOVE:
            FormMouseMove();
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (!(wp & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) ReleaseCapture();
            FormMouseUp();
            return 0;
        case WM_KEYUP:
            FormKeyUp(wp);
            return 0;
        case WM_SYSKEYUP:
            FormKeyUp(wp);
            break;
        case WM_CLOSE:
            close(IDCANCEL);
            return 0;
    }
    return DefWindowProcA(window_, message, wp, lp);
}

LRESULT CALLBACK TScreenAreaForm::hint_proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    TScreenAreaForm* self;
    if (message == WM_NCCREATE) {
        self = static_cast<TScreenAreaForm*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hint_ = window;
    } else {
        self = reinterpret_cast<TScreenAreaForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcA(window, message, wp, lp);
    switch (message) {
        case WM_NCDESTROY:
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            self->hint_ = nullptr;
            break;
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // the mouse belongs to the form beneath
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_SETFOCUS:
            // The keys belong to the form: a system that activates the tooltip anyway (Wine
            // does, when the foreground comes back to this thread) must not leave Esc and
            // Enter with a window that ignores them.
            if (self->window_) SetFocus(self->window_);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            paint_scope paint(window);
            HDC dc = paint.dc();
            RECT all{};
            GetClientRect(window, &all);
            unique_gdi<HBRUSH> back(CreateSolidBrush(self->Area->HintColor & 0xFFFFFF));
            FillRect(dc, &all, back ? back.get() : GetSysColorBrush(COLOR_INFOBK));
            {
                select_object font(dc, self->font_ ? static_cast<HGDIOBJ>(self->font_.get()) : GetStockObject(DEFAULT_GUI_FONT));
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
                const std::string& text = self->state_.HintText;
                TextOutA(dc, kHintPadding, kHintPadding - 1, text.data(), static_cast<int>(text.size()));
            }
            return 0;
        }
    }
    return DefWindowProcA(window, message, wp, lp);
}

void TScreenAreaForm::FormShow() {
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, width_, height_, SWP_NOACTIVATE);
    {
        // Taken before the form is visible: the image shows the desktop without it.
        window_dc screen(nullptr);
        if (!screen) throw_last_error();
        BitBlt(snapshot_dc_.get(), 0, 0, width_, height_, screen.get(), 0, 0, SRCCOPY);
    }
    state_.Show();
}

void TScreenAreaForm::FormPaint() {
    paint_scope paint(window_);
    HDC dc = paint.dc();
    const RECT& r = paint.area();
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, snapshot_dc_.get(), r.left, r.top, SRCCOPY);
    const bool selecting = state_.Pen == AreaPen::Selecting;
    // Only the colour bytes: a high byte would make the pen a palette index.
    const COLORREF colour = (selecting ? Area->SelectingColor : Area->SelectedColor) & 0xFFFFFF;
    const int style = selecting ? Area->SelectingPenStyle : Area->SelectedPenStyle;
    {
        unique_gdi<HPEN> pen(CreatePen(style, 1, colour));
        select_object chosen_pen(dc, pen ? static_cast<HGDIOBJ>(pen.get()) : GetStockObject(BLACK_PEN));
        select_object chosen_brush(dc, GetStockObject(NULL_BRUSH));
        // Each line is the outline of its rectangle, which for a line two pixels thick is a
        // solid band.
        for (const GuideLine* line : {&state_.LeftShape, &state_.TopShape, &state_.RightShape, &state_.BottomShape}) {
            if (!line->Visible) continue;
            const AreaRect& b = line->Bounds;
            Rectangle(dc, b.Left, b.Top, b.Left + b.Width, b.Top + b.Height);
        }
    }
}

void TScreenAreaForm::FormKeyUp(WPARAM key) {
    switch (state_.KeyUp(static_cast<int>(key))) {
        case AreaOutcome::Capture: CaptureSelection(); break;
        case AreaOutcome::Cancel: close(IDCANCEL); break;
        case AreaOutcome::None: break;
    }
}

void TScreenAreaForm::FormMouseDown(AreaButton button, bool ctrl) {
    const AreaSelection before = state_;
    POINT p{};
    GetCursorPos(&p);
    if (state_.MouseDown(button, ctrl, AreaPoint{p.x, p.y}) == AreaOutcome::Capture) {
        CaptureSelection();
        return;
    }
    show_changes(before);
}

void TScreenAreaForm::FormMouseMove() {
    const AreaSelection before = state_;
    POINT p{};
    GetCursorPos(&p);
    state_.MouseMove(AreaPoint{p.x, p.y});
    show_changes(before);
}

void TScreenAreaForm::FormMouseUp() {
    const AreaSelection before = state_;
    state_.MouseUp();
    show_changes(before);
}

void TScreenAreaForm::CaptureSelection() {
    const AreaRect s = state_.Selection;
    window_dc screen(nullptr);
    if (!screen) throw_last_error();
    unique_hbitmap picture(CreateCompatibleBitmap(screen.get(), s.Width, s.Height));
    if (!picture) throw_last_error();
    unique_hdc canvas(CreateCompatibleDC(screen.get()));
    if (!canvas) throw_last_error();
    {
        select_object chosen(canvas.get(), picture.get());
        BitBlt(canvas.get(), 0, 0, s.Width, s.Height, snapshot_dc_.get(), s.Left, s.Top, SRCCOPY);
    }
    Area->Bitmap = std::move(picture);
    close(IDOK);
}

void TScreenAreaForm::show_changes(const AreaSelection& before) {
    const bool pen_changed = before.Pen != state_.Pen;
    const GuideLine* was[] = {&before.LeftShape, &before.TopShape, &before.RightShape, &before.BottomShape};
    const GuideLine* now[] = {&state_.LeftShape, &state_.TopShape, &state_.RightShape, &state_.BottomShape};
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        if (!pen_changed && *was[i] == *now[i]) continue;
        if (was[i]->Visible) invalidate(window_, was[i]->Bounds);
        if (now[i]->Visible) invalidate(window_, now[i]->Bounds);
        changed = true;
    }
    if (changed) UpdateWindow(window_);
    if (before.HintVisible != state_.HintVisible || before.HintText != state_.HintText || before.HintPoint != state_.HintPoint)
        show_hint();
}

void TScreenAreaForm::show_hint() {
    if (!hint_) return;
    if (!state_.HintVisible || state_.HintText.empty()) {
        ShowWindow(hint_, SW_HIDE);
        return;
    }
    const std::string& text = state_.HintText;
    SetWindowTextA(hint_, text.c_str());
    SIZE extent{};
    {
        window_dc dc(hint_);
        select_object font(dc.get(), font_ ? static_cast<HGDIOBJ>(font_.get()) : GetStockObject(DEFAULT_GUI_FONT));
        GetTextExtentPoint32A(dc.get(), text.data(), static_cast<int>(text.size()), &extent);
    }
    RECT frame{0, 0, extent.cx + 2 * kHintPadding, extent.cy + 2 * kHintPadding - 2};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    int x = state_.HintPoint.X, y = state_.HintPoint.Y + kHintBelowCursor;
    // Kept on the desktop: left of the cursor at the right edge, above it at the bottom.
    if (x + w > width_) x = width_ - w;
    if (y + h > height_) y = state_.HintPoint.Y - h;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    SetWindowPos(hint_, HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hint_, nullptr, FALSE);
    UpdateWindow(hint_);
}

void TScreenAreaForm::close(int result) {
    if (modal_result_ == 0) modal_result_ = result;
}

TScreenArea::TScreenArea() : HintColor(GetSysColor(COLOR_INFOBK)) {}

bool TScreenArea::Execute() {
    TScreenAreaForm form(this);
    return form.ShowModal() == IDOK;
}

}  // namespace ov
