// The screen-area selection's rules, driven by sequences of input events without a window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "actions/graphics/area_selection.h"

namespace {

using ov::AreaButton;
using ov::AreaOutcome;
using ov::AreaPen;
using ov::AreaPoint;
using ov::AreaRect;
using ov::AreaSelection;

constexpr int kWidth = 1024, kHeight = 768;

AreaSelection shown() {
    AreaSelection s(AreaSelection::Settings{}, kWidth, kHeight);
    s.Show();
    return s;
}

// Events, space-separated: "L10,20" left press, "CL10,20" left press with Ctrl, "R..", "M.."
// (middle) likewise; "10,20" a move; "U" a release; "K13" a key going up. Returns the outcome
// of the last event that asked for one (presses and keys).
AreaOutcome play(AreaSelection& s, const std::string& events) {
    std::istringstream in(events);
    std::string e;
    AreaOutcome last = AreaOutcome::None;
    auto point = [](const std::string& t) {
        AreaPoint p;
        std::size_t comma = t.find(',');
        p.X = std::stoi(t.substr(0, comma));
        p.Y = std::stoi(t.substr(comma + 1));
        return p;
    };
    while (in >> e) {
        if (e == "U") {
            s.MouseUp();
        } else if (e[0] == 'K') {
            last = s.KeyUp(std::stoi(e.substr(1)));
        } else if (e[0] == 'C' || e[0] == 'L' || e[0] == 'R' || e[0] == 'M') {
            bool ctrl = e[0] == 'C';
            if (ctrl) e.erase(0, 1);
            AreaButton b = e[0] == 'L' ? AreaButton::Left : e[0] == 'R' ? AreaButton::Right : AreaButton::Middle;
            last = s.MouseDown(b, ctrl, point(e.substr(1)));
        } else {
            s.MouseMove(point(e));
        }
    }
    return last;
}

AreaRect vertical(int x) { return AreaRect{x, 0, 2, kHeight}; }
AreaRect horizontal(int y) { return AreaRect{0, y, kWidth, 2}; }

}  // namespace

TEST(AreaSelection, ShownWithNoLinesAndTheSelectingPen) {
    AreaSelection s(AreaSelection::Settings{}, kWidth, kHeight);
    s.LeftShape.Visible = s.RightShape.Visible = true;
    s.AreaDefined = true;
    s.Pen = AreaPen::Selected;
    s.Show();
    EXPECT_FALSE(s.LeftShape.Visible || s.TopShape.Visible || s.RightShape.Visible || s.BottomShape.Visible);
    EXPECT_EQ(s.Pen, AreaPen::Selecting);
    EXPECT_FALSE(s.AreaDefined);
    EXPECT_FALSE(s.Dragging);
    EXPECT_FALSE(s.IsSelectionValid());
    EXPECT_EQ(s.KeyUp(ov::kAreaKeyEnter), AreaOutcome::None);
}

TEST(AreaSelection, CrosshairFollowsTheCursorBeforeAnyPress) {
    AreaSelection s = shown();
    play(s, "640,480");
    EXPECT_TRUE(s.LeftShape.Visible);
    EXPECT_TRUE(s.TopShape.Visible);
    EXPECT_FALSE(s.RightShape.Visible);
    EXPECT_FALSE(s.BottomShape.Visible);
    EXPECT_EQ(s.LeftShape.Bounds, vertical(640));
    EXPECT_EQ(s.TopShape.Bounds, horizontal(480));
    EXPECT_EQ(s.HintText, "640,480");
    EXPECT_TRUE(s.HintVisible);
    EXPECT_EQ(s.HintPoint, (AreaPoint{650, 480}));
    play(s, "3,4");
    EXPECT_EQ(s.LeftShape.Bounds, vertical(3));
    EXPECT_EQ(s.TopShape.Bounds, horizontal(4));
    EXPECT_EQ(s.HintText, "3,4");
}

TEST(AreaSelection, DragThenReleaseChoosesTheRectangle) {
    AreaSelection s = shown();
    play(s, "5,5 L10,10");
    EXPECT_TRUE(s.Dragging);
    EXPECT_FALSE(s.AreaDefined);
    EXPECT_FALSE(s.RightShape.Visible);
    EXPECT_FALSE(s.BottomShape.Visible);
    EXPECT_EQ(s.StartPoint, (AreaPoint{10, 10}));
    EXPECT_EQ(s.HintText, "");
    EXPECT_FALSE(s.HintVisible);

    play(s, "15,17");
    EXPECT_TRUE(s.AreaDefined);
    EXPECT_TRUE(s.RightShape.Visible && s.BottomShape.Visible && s.LeftShape.Visible && s.TopShape.Visible);
    EXPECT_EQ(s.HintText, "15,17 - 5,7");
    play(s, "20,20");
    EXPECT_EQ(s.LeftShape.Bounds, vertical(10));
    EXPECT_EQ(s.TopShape.Bounds, horizontal(10));
    EXPECT_EQ(s.RightShape.Bounds, vertical(20));
    EXPECT_EQ(s.BottomShape.Bounds, horizontal(20));
    EXPECT_EQ(s.Pen, AreaPen::Selecting);

    play(s, "U");
    EXPECT_FALSE(s.Dragging);
    EXPECT_TRUE(s.AreaDefined);
    EXPECT_EQ(s.Pen, AreaPen::Selected);
    // Pixels 10 to 19 in each direction.
    EXPECT_EQ(s.Selection, (AreaRect{10, 10, 10, 10}));
    EXPECT_TRUE(s.IsSelectionValid());

    // Moving with no button down leaves the lines and shows the size.
    play(s, "300,200");
    EXPECT_EQ(s.RightShape.Bounds, vertical(20));
    EXPECT_EQ(s.BottomShape.Bounds, horizontal(20));
    EXPECT_EQ(s.HintText, "300,200 - 10,10");
    EXPECT_EQ(s.Selection, (AreaRect{10, 10, 10, 10}));
    EXPECT_EQ(s.KeyUp(ov::kAreaKeyEnter), AreaOutcome::Capture);
}

TEST(AreaSelection, EveryDirectionOfADragGivesTheSameRectangle) {
    const struct {
        const char* name;
        const char* events;
    } rows[] = {
        {"left to right, top to bottom", "L100,50 300,250 U"},
        {"right to left", "L300,50 100,250 U"},
        {"bottom to top", "L100,250 300,50 U"},
        {"right to left and bottom to top", "L300,250 100,50 U"},
        {"through other points first", "L300,250 900,700 0,0 100,50 U"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelection s = shown();
        play(s, row.events);
        EXPECT_EQ(s.Selection, (AreaRect{100, 50, 200, 200}));
        EXPECT_TRUE(s.IsSelectionValid());
        EXPECT_EQ(s.Pen, AreaPen::Selected);
    }
}

TEST(AreaSelection, DegenerateDragsAreDropped) {
    const struct {
        const char* name;
        const char* events;
    } rows[] = {
        {"press and release without a move", "L10,10 U"},
        {"only horizontal", "L10,10 50,10 U"},
        {"only vertical", "L10,10 10,50 U"},
        {"back to the press column", "L10,10 50,50 10,50 U"},
        {"a release without any press", "40,40 U"},
        {"a new press in a chosen rectangle, released at once", "L10,10 50,50 U L200,200 U"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelection s = shown();
        play(s, row.events);
        EXPECT_FALSE(s.Dragging);
        EXPECT_FALSE(s.AreaDefined);
        EXPECT_EQ(s.Pen, AreaPen::Selecting);
        EXPECT_FALSE(s.IsSelectionValid());
        EXPECT_EQ(s.KeyUp(ov::kAreaKeyEnter), AreaOutcome::None);
        EXPECT_EQ(s.MouseDown(AreaButton::Left, true, AreaPoint{1, 1}), AreaOutcome::None) << "Ctrl+click";
        // After a drop the next move is a crosshair again.
        AreaSelection t = shown();
        play(t, row.events);
        play(t, "400,300");
        EXPECT_TRUE(t.LeftShape.Visible && t.TopShape.Visible);
        EXPECT_FALSE(t.RightShape.Visible || t.BottomShape.Visible);
        EXPECT_EQ(t.LeftShape.Bounds, vertical(400));
        EXPECT_EQ(t.TopShape.Bounds, horizontal(300));
    }
}

TEST(AreaSelection, EscapeCancelsInEveryState) {
    const struct {
        const char* name;
        const char* events;
    } rows[] = {
        {"just shown", ""},
        {"crosshair", "5,5"},
        {"dragging without a second corner", "L10,10"},
        {"dragging", "L10,10 30,30"},
        {"chosen", "L10,10 30,30 U"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelection s = shown();
        play(s, row.events);
        EXPECT_EQ(s.KeyUp(ov::kAreaKeyEscape), AreaOutcome::Cancel);
    }
}

TEST(AreaSelection, WhatTakesThePicture) {
    const struct {
        const char* name;
        const char* events;
        AreaOutcome outcome;
    } rows[] = {
        {"Enter on a chosen rectangle", "L10,10 30,40 U K13", AreaOutcome::Capture},
        {"Enter while dragging with a second corner", "L10,10 30,40 K13", AreaOutcome::Capture},
        {"Enter while dragging back at the press row", "L10,10 30,40 30,10 K13", AreaOutcome::None},
        {"Enter while dragging without a second corner", "L10,10 K13", AreaOutcome::None},
        {"Ctrl and a left press on a chosen rectangle", "L10,10 30,40 U CL500,500", AreaOutcome::Capture},
        {"Ctrl and a left press while dragging", "L10,10 30,40 CL500,500", AreaOutcome::Capture},
        {"Ctrl and a right press", "L10,10 30,40 U CR500,500", AreaOutcome::None},
        {"Ctrl and a middle press", "L10,10 30,40 U CM500,500", AreaOutcome::None},
        {"another key", "L10,10 30,40 U K32", AreaOutcome::None},
        {"Ctrl and a left press in crosshair mode", "5,5 CL10,10", AreaOutcome::None},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelection s = shown();
        EXPECT_EQ(play(s, row.events), row.outcome);
    }
}

TEST(AreaSelection, CtrlPressWithoutARectangleStartsOne) {
    AreaSelection s = shown();
    play(s, "CL10,10");
    EXPECT_TRUE(s.Dragging);
    EXPECT_EQ(s.StartPoint, (AreaPoint{10, 10}));
}

TEST(AreaSelection, ANewPressInAChosenRectangleStartsAgainFromThePressPoint) {
    AreaSelection s = shown();
    play(s, "L10,10 30,40 U L100,100");
    EXPECT_TRUE(s.Dragging);
    EXPECT_FALSE(s.AreaDefined);
    EXPECT_EQ(s.Pen, AreaPen::Selecting);
    EXPECT_EQ(s.LeftShape.Bounds, vertical(100));
    EXPECT_EQ(s.TopShape.Bounds, horizontal(100));
    EXPECT_FALSE(s.RightShape.Visible);
    EXPECT_FALSE(s.BottomShape.Visible);
    play(s, "150,120 U");
    EXPECT_EQ(s.Selection, (AreaRect{100, 100, 50, 20}));
    EXPECT_TRUE(s.IsSelectionValid());
}

TEST(AreaSelection, RightAndMiddlePressesOnlyClearTheTooltip) {
    for (AreaButton b : {AreaButton::Right, AreaButton::Middle}) {
        SCOPED_TRACE(b == AreaButton::Right ? "right" : "middle");
        AreaSelection s = shown();
        play(s, "L10,10 30,40 U 50,60");
        ASSERT_EQ(s.HintText, "50,60 - 20,30");
        const AreaSelection before = s;
        EXPECT_EQ(s.MouseDown(b, false, AreaPoint{70, 80}), AreaOutcome::None);
        EXPECT_EQ(s.HintText, "");
        EXPECT_FALSE(s.HintVisible);
        EXPECT_FALSE(s.Dragging);
        EXPECT_EQ(s.StartPoint, before.StartPoint);
        // Its release re-applies the current decision and changes nothing visible.
        s.MouseUp();
        EXPECT_TRUE(s.AreaDefined);
        EXPECT_EQ(s.Pen, AreaPen::Selected);
        EXPECT_EQ(s.Selection, before.Selection);
        for (auto line : {&AreaSelection::LeftShape, &AreaSelection::TopShape, &AreaSelection::RightShape,
                          &AreaSelection::BottomShape})
            EXPECT_EQ(s.*line, before.*line);
        play(s, "71,81");
        EXPECT_EQ(s.HintText, "71,81 - 20,30");
        EXPECT_TRUE(s.HintVisible);
    }
}

TEST(AreaSelection, AnyButtonsReleaseEndsADrag) {
    AreaSelection s = shown();
    play(s, "L10,10 40,30");
    s.MouseDown(AreaButton::Right, false, AreaPoint{40, 30});
    s.MouseUp();
    EXPECT_FALSE(s.Dragging);
    EXPECT_TRUE(s.AreaDefined);
    EXPECT_EQ(s.Pen, AreaPen::Selected);
    EXPECT_EQ(s.Selection, (AreaRect{10, 10, 30, 20}));
    play(s, "500,500");
    EXPECT_EQ(s.RightShape.Bounds, vertical(40)) << "no longer follows the cursor";
}

TEST(AreaSelection, TheTooltipShowsTheSizeOnlyWhenItHasBothSides) {
    AreaSelection s = shown();
    play(s, "L10,10 10,50");
    EXPECT_EQ(s.HintText, "10,50");
    play(s, "60,50");
    EXPECT_EQ(s.HintText, "60,50 - 50,40");
    play(s, "0,0");
    EXPECT_EQ(s.HintText, "0,0 - 10,10");
}

TEST(AreaSelection, LinesFollowTheLineWidthAndTheFormSize) {
    AreaSelection s(AreaSelection::Settings{5, "%d/%d", "[%d x %d]"}, 800, 600);
    s.Show();
    play(s, "L10,20 110,70");
    EXPECT_EQ(s.LeftShape.Bounds, (AreaRect{10, 0, 5, 600}));
    EXPECT_EQ(s.TopShape.Bounds, (AreaRect{0, 20, 800, 5}));
    EXPECT_EQ(s.RightShape.Bounds, (AreaRect{110, 0, 5, 600}));
    EXPECT_EQ(s.BottomShape.Bounds, (AreaRect{0, 70, 800, 5}));
    EXPECT_EQ(s.HintText, "110/70 - [100 x 50]");
}

TEST(AreaSelection, NegativeAndExtremeCoordinates) {
    AreaSelection s = shown();
    play(s, "L-30,-20 -10,-5 U");
    EXPECT_EQ(s.Selection, (AreaRect{-30, -20, 20, 15}));
    EXPECT_EQ(s.HintText, "-10,-5 - 20,15");
    AreaSelection t = shown();
    t.MouseMove(AreaPoint{INT32_MAX, INT32_MIN});
    EXPECT_EQ(t.HintPoint, (AreaPoint{INT32_MAX, INT32_MIN}));
    EXPECT_EQ(t.HintText, "2147483647,-2147483648");
    // Sides beyond 32 bits stay at the largest, never negative.
    AreaSelection u = shown();
    u.MouseDown(AreaButton::Left, false, AreaPoint{INT32_MIN, INT32_MAX});
    u.MouseMove(AreaPoint{INT32_MAX, INT32_MIN});
    EXPECT_EQ(u.Selection, (AreaRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
}

TEST(FormatNumbers, ReplacesOnlyTwoDecimalPlaceholders) {
    const struct {
        const char* format;
        const char* expected;
    } rows[] = {
        {"%d,%d", "12,-7"},
        {"%d", "12"},
        {"", ""},
        {"x=%d y=%d z=%d", "x=12 y=-7 z=%d"},
        {"100%% %d", "100% 12"},
        {"%s %n %x %d", "%s %n %x 12"},
        {"%", "%"},
        {"%d%", "12%"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(ov::format_numbers(row.format, 12, -7), row.expected);
    }
}
