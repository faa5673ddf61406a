// The rules of the screen-area selection form, without any window: where the four guide lines
// stand and whether they show, which pen they wear, the rectangle between the press and the
// last drag point, the tooltip's text, and when the form closes with a picture or without.
// The form feeds it the user's input and draws what it says.
//
// All points are screen coordinates; the form covers the desktop from (0, 0), so they are the
// form's own coordinates too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov {

struct AreaPoint {
    std::int32_t X = 0, Y = 0;
    friend bool operator==(const AreaPoint&, const AreaPoint&) = default;
};

struct AreaRect {
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const AreaRect&, const AreaRect&) = default;
};

// One guide line: a rectangle LineWidth thick across the whole form. It covers the columns
// (or rows) from its left (or top) edge to that edge + LineWidth - 1.
struct GuideLine {
    bool Visible = false;
    AreaRect Bounds;
    friend bool operator==(const GuideLine&, const GuideLine&) = default;
};

enum class AreaButton { Left, Right, Middle };
enum class AreaPen { Selecting, Selected };
// What an event asks of the form: nothing, close with the picture of Selection (OK), or close
// without one (Cancel).
enum class AreaOutcome { None, Capture, Cancel };

inline constexpr int kAreaKeyEnter = 13;
inline constexpr int kAreaKeyEscape = 27;

// Text of the format with each "%d" replaced by the next number (decimal, "-" when negative)
// and "%%" by "%"; nothing else is interpreted, so a format is never a printf format.
std::string format_numbers(std::string_view format, std::int32_t first, std::int32_t second);

class AreaSelection {
public:
    struct Settings {
        std::int32_t LineWidth = 2;
        std::string PositionFormat = "%d,%d";
        std::string SizeFormat = "%d,%d";
    };

    AreaSelection(Settings settings, std::int32_t form_width, std::int32_t form_height);

    // The form is about to appear: no rectangle, every line hidden, the selecting pen.
    void Show();
    // A press of a button, with the Ctrl key held or not, at the cursor position.
    AreaOutcome MouseDown(AreaButton button, bool ctrl, AreaPoint cursor);
    void MouseMove(AreaPoint cursor);
    // A release of any button; only the stored points count.
    void MouseUp();
    // A key going up (virtual key code).
    AreaOutcome KeyUp(int key);

    bool IsSelectionValid() const;
    // Selection from StartPoint and EndPoint; the larger column and row lie outside it.
    void UpdateSelection();
    void ApplySelectingPen() { Pen = AreaPen::Selecting; }
    void ApplySelectedPen() { Pen = AreaPen::Selected; }

    const Settings& settings() const { return settings_; }
    std::int32_t form_width() const { return width_; }
    std::int32_t form_height() const { return height_; }

    GuideLine LeftShape, TopShape, RightShape, BottomShape;
    AreaPen Pen = AreaPen::Selecting;
    bool AreaDefined = false;
    bool Dragging = false;
    AreaPoint StartPoint, EndPoint;
    AreaRect Selection;

    // The tooltip: its text, whether it shows, and the point it is shown for.
    std::string HintText;
    bool HintVisible = false;
    AreaPoint HintPoint;

private:
    void place_vertical(GuideLine& line, std::int32_t x) const;
    void place_horizontal(GuideLine& line, std::int32_t y) const;

    Settings settings_;
    std::int32_t width_, height_;
};

}  // namespace ov
