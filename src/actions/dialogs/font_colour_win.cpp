// The system's font and colour dialogs, shown modally over the publication's windows.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstring>

#include "actions/dialogs/dialog_options.h"
#include "actions/dialogs/font_text.h"
#include "actions/dialogs/placement_win.h"
#include "frame/call.h"
#include "frame/host.h"
#include "frame/sys.h"
#include "frame/text.h"
#include "support/colour_text.h"
#include "support/modal_scope.h"
#include "support/owners_win.h"

namespace ov {

static_assert(dialogs::kCcRgbInit == CC_RGBINIT && dialogs::kCcFullOpen == CC_FULLOPEN &&
              dialogs::kCcPreventFullOpen == CC_PREVENTFULLOPEN && dialogs::kCcSolidColor == CC_SOLIDCOLOR &&
              dialogs::kCcAnyColor == CC_ANYCOLOR);
static_assert(font::kMaxFaceLength + 1 == LF_FACESIZE);

namespace {

// The hooks keep what they learn in the dialog's own property, so that a dialog opened
// while another one is open cannot mix up their states.
constexpr const char* kStateProperty = "ovKitR.DialogState";

struct FontDialogState {
    bool colour_changed = false;
    bool script_changed = false;
};

UINT_PTR CALLBACK font_hook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* choose = reinterpret_cast<CHOOSEFONTA*>(lparam);
            SetPropA(dialog, kStateProperty, reinterpret_cast<HANDLE>(choose->lCustData));
            dialogs::place_on_first_monitor(dialog);
            return TRUE;
        }
        case WM_COMMAND:
            if (HIWORD(wparam) == CBN_SELCHANGE) {
                if (auto* state = static_cast<FontDialogState*>(GetPropA(dialog, kStateProperty))) {
                    if (LOWORD(wparam) == cmb4) state->colour_changed = true;
                    if (LOWORD(wparam) == cmb5) state->script_changed = true;
                }
            }
            break;
        case WM_DESTROY:
            RemovePropA(dialog, kStateProperty);
            break;
    }
    return FALSE;
}

UINT_PTR CALLBACK colour_hook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        dialogs::place_on_first_monitor(dialog);
        return TRUE;
    }
    return FALSE;
}

void copy_face(LOGFONTA& font, std::string_view face) {
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::string_view cut = face.substr(0, std::min(face.find('\0'), font::kMaxFaceLength));
    std::memcpy(font.lfFaceName, cut.data(), cut.size());
}

std::string face_of(const LOGFONTA& font) {
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
}

// The font a dialog starts from when the text describes none: 8 points in the system's
// dialog face, no style, the window-text colour. The dialog font's name is often an alias
// that no font list shows ("MS Shell Dlg"), so the face is the one that alias stands for.
LOGFONTA default_font(std::int32_t pixels_per_inch) {
    LOGFONTA font{};
    font.lfHeight = font::height_from_size(8, pixels_per_inch);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT);
    window_dc screen(nullptr);
    char face[LF_FACESIZE] = {};
    if (gui && screen) {
        select_object selected(screen.get(), gui);
        GetTextFaceA(screen.get(), LF_FACESIZE, face);
    }
    copy_face(font, face);
    return font;
}

std::int32_t screen_pixels_per_inch() {
    window_dc screen(nullptr);
    int ppi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return ppi > 0 ? ppi : 96;
}

}  // namespace

bool ovFontDialog(Call& c) {
    const std::int32_t ppi = screen_pixels_per_inch();
    LOGFONTA font = default_font(ppi);
    std::uint32_t colour = GetSysColor(COLOR_WINDOWTEXT);
    if (auto text = font::read_font_text(c.arg(0))) {
        if (!text->face.empty()) copy_face(font, text->face);
        font.lfHeight = font::height_from_size(text->size, ppi);
        font.lfWeight = (text->style & font::kBold) ? FW_BOLD : FW_NORMAL;
        font.lfItalic = (text->style & font::kItalic) ? TRUE : FALSE;
        font.lfUnderline = (text->style & font::kUnderline) ? TRUE : FALSE;
        font.lfStrikeOut = (text->style & font::kStrikeout) ? TRUE : FALSE;
        colour = text->colour;
    }
    const std::string initial_face = face_of(font);
    const BYTE initial_charset = font.lfCharSet;

    FontDialogState state;
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof choose;
    choose.lpLogFont = &font;
    choose.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
    choose.rgbColors = colour & 0xFFFFFFu;
    choose.lCustData = reinterpret_cast<LPARAM>(&state);
    choose.lpfnHook = font_hook;
    const BOOL chosen = show_modal(choose, ChooseFontA);
    if (!chosen) {
        c.set(1, "False");
        return true;
    }
    const std::string face = face_of(font);
    unsigned style = 0;
    if (font.lfWeight > FW_NORMAL) style |= font::kBold;
    if (font.lfItalic) style |= font::kItalic;
    if (font.lfUnderline) style |= font::kUnderline;
    if (font.lfStrikeOut) style |= font::kStrikeout;
    if (state.colour_changed) colour = choose.rgbColors;
    BYTE charset = initial_charset;
    if (state.script_changed || !sys::user_equal_ignore_case(face, initial_face)) charset = font.lfCharSet;

    c.set_indexed(1, 0, colour::host_text(colour));
    c.set_indexed(1, 1, face);
    c.set_indexed(1, 2, decimal(font::size_from_height(font.lfHeight, ppi)));
    c.set_indexed(1, 3, font::style_text(style));
    c.set_indexed(1, 4, font::charset_name(charset));
    return true;
}

bool ovColorDialog(Call& c) {
    std::uint32_t colour = 0;
    if (!is_blank(c.arg(0))) {
        std::uint32_t v = colour::read_host_text(c.arg(0));
        if (v != 0xFFFFFFFFu) colour = v;
    }
    const bool exchange = !is_blank(c.arg(2));
    COLORREF custom[dialogs::kCustomColours];
    for (COLORREF& slot : custom) slot = dialogs::kUnsetColour;
    if (exchange) {
        for (int i = 0; i < dialogs::kCustomColours; ++i) {
            std::string text = host::get_variable(std::string(c.arg(2)) + decimal(i));
            if (!text.empty()) custom[i] = dialogs::read_custom_colour(text);
        }
    }

    CHOOSECOLORA choose{};
    choose.lStructSize = sizeof choose;
    // Only the colour's three bytes: the byte above them is no part of it.
    choose.rgbResult = colour & 0xFFFFFFu;
    choose.lpCustColors = custom;
    choose.Flags = dialogs::colour_dialog_flags(c.arg(1)) | CC_ENABLEHOOK;
    choose.lpfnHook = colour_hook;
    const BOOL chosen = show_modal(choose, ChooseColorA);
    if (!chosen) {
        c.set(3, "False");
        return true;
    }
    c.set(3, colour::host_text(choose.rgbResult));
    if (exchange)
        for (int i = 0; i < dialogs::kCustomColours; ++i)
            c.set_indexed(2, i, dialogs::custom_colour_text(custom[i]));
    return true;
}

}  // namespace ov
