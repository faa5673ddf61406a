#include "support/screen_area_win.h"

#include "support/screen_area_form_win.h"

namespace ov {

TScreenArea::TScreenArea() : HintColor(GetSysColor(COLOR_INFOBK)) {}

bool TScreenArea::Execute() {
    TScreenAreaForm form(this);
    return form.ShowModal() == IDOK;
}

}  // namespace ov
