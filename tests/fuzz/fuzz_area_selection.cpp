// The screen-area selection's rules under any sequence of input events: sides never negative,
// a picture asked for only of a valid rectangle, the lines where and as the rules put them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actions/graphics/area_selection.h"
#include "text.h"

namespace {

struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    bool more() const { return left > 0; }
    std::uint8_t byte() {
        if (!left) return 0;
        --left;
        return *p++;
    }
    std::int32_t number() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        std::int32_t n;
        std::memcpy(&n, &v, 4);
        return n;
    }
};

void check_line(const ov::GuideLine& line, bool vertical, const ov::AreaSelection& s) {
    if (!line.Visible) return;
    const ov::AreaRect& b = line.Bounds;
    const std::int32_t w = s.settings().LineWidth;
    if (vertical && (b.Top != 0 || b.Width != w || b.Height != s.form_height())) std::abort();
    if (!vertical && (b.Left != 0 || b.Height != w || b.Width != s.form_width())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    ov::AreaSelection s(ov::AreaSelection::Settings{2 + in.byte() % 3, "%d,%d", "%d,%d"}, 1 + in.byte() * 8,
                        1 + in.byte() * 8);
    s.Show();
    ov::AreaPoint cursor;
    while (in.more()) {
        const std::uint8_t op = in.byte();
        const bool valid_before = s.IsSelectionValid();
        ov::AreaOutcome outcome = ov::AreaOutcome::None;
        switch (op % 5) {
            case 0: {
                const std::uint8_t how = in.byte();
                cursor = ov::AreaPoint{in.number(), in.number()};
                outcome = s.MouseDown(static_cast<ov::AreaButton>(how % 3), (how & 4) != 0, cursor);
                if (s.HintVisible || !s.HintText.empty()) std::abort();
                break;
            }
            case 1:
                cursor = ov::AreaPoint{in.number(), in.number()};
                s.MouseMove(cursor);
                if (!s.HintVisible || s.HintText.rfind(ov::decimal(cursor.X) + ",", 0) != 0) std::abort();
                break;
            case 2:
                s.MouseUp();
                if (s.Dragging || (s.Pen == ov::AreaPen::Selected) != s.AreaDefined) std::abort();
                break;
            case 3:
                outcome = s.KeyUp(in.byte());
                break;
            case 4:
                s.Show();
                break;
        }
        if (outcome == ov::AreaOutcome::Capture && !valid_before) std::abort();
        if (s.Selection.Width < 0 || s.Selection.Height < 0) std::abort();
        if (s.IsSelectionValid() && !s.AreaDefined) std::abort();
        if (s.Dragging && s.Pen != ov::AreaPen::Selecting) std::abort();
        if (s.RightShape.Visible != s.BottomShape.Visible) std::abort();
        if (s.RightShape.Visible && !(s.LeftShape.Visible && s.TopShape.Visible)) std::abort();
        check_line(s.LeftShape, true, s);
        check_line(s.RightShape, true, s);
        check_line(s.TopShape, false, s);
        check_line(s.BottomShape, false, s);
    }
    return 0;
}
