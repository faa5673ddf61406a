// The screen-area selection's controller: the settings of the selection form and, after a
// successful selection, the picture of the chosen rectangle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "support/unique_handle.h"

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

}  // namespace ov
