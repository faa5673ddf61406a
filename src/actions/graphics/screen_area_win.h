// The screen-area selection: its controller TScreenArea, which holds the settings and, after a
// successful selection, the picture of the chosen rectangle, and the controller's form.
//
// The form is a borderless, top-most window over the whole desktop that shows a frozen image of
// the screen taken just before it appeared, lets the user drag guide lines over it, and cuts the
// chosen rectangle out of that image. Its rules are AreaSelection's; the form gives them a
// window, paints them and shows the tooltip. The two are one piece: each needs the other.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

#include "actions/graphics/area_selection.h"
#include "support/owners_win.h"

namespace ov {

class TScreenArea {
public:
    TScreenArea();

    // Shows the selection form modally over the thread's windows; true when it closed with a
    // picture (OK), which is then in Bitmap. Throws ov::Failure when the form cannot be made.
    bool Execute();

    std::int32_t LineWidth = 2;
    unique_hbitmap Bitmap;      // null until a selection succeeds
    COLORREF HintColor;         // the system's tooltip background
    COLORREF SelectedColor = 0x00FF00;   // lime green
    COLORREF SelectingColor = 0x0000FF;  // red
    std::uint8_t SelectedPenStyle = PS_SOLID;
    std::uint8_t SelectingPenStyle = PS_SOLID;
    std::string PositionFormat = "%d,%d";
    std::string SizeFormat = "%d,%d";
};

// The controller's form; Execute makes one and shows it.
class TScreenAreaForm {
public:
    // Throws ov::Failure "Parent must be a TScreenArea object" without a controller.
    explicit TScreenAreaForm(TScreenArea* area);
    ~TScreenAreaForm();
    TScreenAreaForm(const TScreenAreaForm&) = delete;
    TScreenAreaForm& operator=(const TScreenAreaForm&) = delete;

    // Shows the form and returns when it has closed: IDOK (1) with the picture in the
    // controller's Bitmap, or IDCANCEL (2).
    int ShowModal();

    static constexpr const char* kClassName = "TScreenAreaForm";
    static constexpr const char* kHintClassName = "TScreenAreaHint";

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK hint_proc(HWND window, UINT message, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT message, WPARAM wp, LPARAM lp);

    void FormShow();
    void FormPaint();
    void FormKeyUp(WPARAM key);
    void FormMouseDown(AreaButton button, bool ctrl);
    void FormMouseMove();
    void FormMouseUp();
    void CaptureSelection();
    // Repaints what the last event changed: the lines that moved, showed, hid or changed pen,
    // and the tooltip.
    void show_changes(const AreaSelection& before);
    void show_hint();
    void close(int result);

    TScreenArea* Area;
    int width_, height_;
    AreaSelection state_;
    unique_hbitmap Snapshot;
    unique_hdc snapshot_dc_;
    select_object snapshot_selection_;  // undone before the DC goes, so that Snapshot outlives it
    unique_gdi<HFONT> font_;
    HWND window_ = nullptr;
    HWND hint_ = nullptr;
    int modal_result_ = 0;
    std::exception_ptr error_;  // raised inside a message handler, rethrown after the loop
};

}  // namespace ov
