// The interactive shot: the user drags a rectangle over a frozen image of the screen, and
// that part of the image is saved as a BMP file.
#include <windows.h>

#include "actions/graphics/screen_area_win.h"
#include "actions/graphics/shots_win.h"
#include "frame/call.h"
#include "frame/text.h"
#include "support/bitmap_file_win.h"
#include "support/colour_text.h"

namespace ov {

bool ovScreenAreaShot(Call& c) {
    TScreenArea area;
    if (!is_blank(c.arg(1))) area.SelectedColor = colour::read_host_text(c.arg(1));
    if (!is_blank(c.arg(0))) area.SelectingColor = colour::read_host_text(c.arg(0));
    // The picture goes under the user's name only once it is whole; a selection that cannot
    // be made or a file that cannot be written is the action's reported failure, with its reason.
    return c.guarded([&] {
        const bool chosen = area.Execute();
        if (chosen) save_bitmap_file(c.c_str(2), area.Bitmap.get(), display_bits_per_pixel());
        c.set(3, chosen ? "True" : "Cancel");
        return true;
    }, {}, 3);
}

}  // namespace ov
