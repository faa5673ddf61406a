#include "actions/graphics/area_selection.h"

#include <algorithm>
#include <utility>

#include "frame/text.h"

namespace ov {

namespace {
// Screen coordinates are far from the 32-bit limits, but a difference is taken in 64 bits and
// kept within them, so that no input can overflow or make a side negative.
std::int32_t distance(std::int32_t from, std::int32_t to) {
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return d > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(d);
}
}  // namespace

std::string format_numbers(std::string_view format, std::int32_t first, std::int32_t second) {
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'd' && used < 2) {
                out += decimal(used++ == 0 ? first : second);
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

AreaSelection::AreaSelection(Settings settings, std::int32_t form_width, std::int32_t form_height)
    : settings_(std::move(settings)), width_(form_width), height_(form_height) {}

void AreaSelection::place_vertical(GuideLine& line, std::int32_t x) const {
    line.Bounds = AreaRect{x, 0, settings_.LineWidth, height_};
}

void AreaSelection::place_horizontal(GuideLine& line, std::int32_t y) const {
    line.Bounds = AreaRect{0, y, width_, settings_.LineWidth};
}

void AreaSelection::Show() {
    AreaDefined = false;
    for (GuideLine* line : {&LeftShape, &TopShape, &RightShape, &BottomShape}) line->Visible = false;
    ApplySelectingPen();
}

bool AreaSelection::IsSelectionValid() const { return AreaDefined && Selection.Width != 0 && Selection.Height != 0; }

void AreaSelection::UpdateSelection() {
    Selection.Left = std::min(StartPoint.X, EndPoint.X);
    Selection.Width = distance(Selection.Left, std::max(StartPoint.X, EndPoint.X));
    Selection.Top = std::min(StartPoint.Y, EndPoint.Y);
    Selection.Height = distance(Selection.Top, std::max(StartPoint.Y, EndPoint.Y));
}

AreaOutcome AreaSelection::MouseDown(AreaButton button, bool ctrl, AreaPoint cursor) {
    HintText.clear();
    HintVisible = false;
    if (ctrl && button == AreaButton::Left && IsSelectionValid()) return AreaOutcome::Capture;
    if (button != AreaButton::Left) return AreaOutcome::None;
    Dragging = true;
    AreaDefined = false;
    ApplySelectingPen();
    LeftShape.Visible = true;
    TopShape.Visible = true;
    RightShape.Visible = false;
    BottomShape.Visible = false;
    place_vertical(LeftShape, cursor.X);
    place_horizontal(TopShape, cursor.Y);
    // EndPoint and Selection keep their old values until the next move or release.
    StartPoint = cursor;
    return AreaOutcome::None;
}

void AreaSelection::MouseMove(AreaPoint cursor) {
    if (Dragging) {
        for (GuideLine* line : {&LeftShape, &TopShape, &RightShape, &BottomShape}) line->Visible = true;
        place_vertical(RightShape, cursor.X);
        place_horizontal(BottomShape, cursor.Y);
        EndPoint = cursor;
        AreaDefined = true;
    } else if (!AreaDefined) {
        // Crosshair: two lines cross at the cursor.
        LeftShape.Visible = true;
        TopShape.Visible = true;
        RightShape.Visible = false;
        BottomShape.Visible = false;
        place_vertical(LeftShape, cursor.X);
        place_horizontal(TopShape, cursor.Y);
    }
    UpdateSelection();
    HintText = format_numbers(settings_.PositionFormat, cursor.X, cursor.Y);
    if (Selection.Width != 0 && Selection.Height != 0)
        HintText += " - " + format_numbers(settings_.SizeFormat, Selection.Width, Selection.Height);
    HintVisible = true;
    HintPoint = AreaPoint{cursor.X > INT32_MAX - 10 ? INT32_MAX : cursor.X + 10, cursor.Y};
}

void AreaSelection::MouseUp() {
    UpdateSelection();
    const bool dropped = LeftShape.Bounds.Left == RightShape.Bounds.Left || TopShape.Bounds.Top == BottomShape.Bounds.Top ||
                         (!RightShape.Visible && !BottomShape.Visible);
    Dragging = false;
    if (dropped) {
        AreaDefined = false;
        ApplySelectingPen();
    } else {
        AreaDefined = true;
        ApplySelectedPen();
    }
}

AreaOutcome AreaSelection::KeyUp(int key) {
    if (key == kAreaKeyEscape) return AreaOutcome::Cancel;
    if (key == kAreaKeyEnter && IsSelectionValid()) return AreaOutcome::Capture;
    return AreaOutcome::None;
}

}  // namespace ov
