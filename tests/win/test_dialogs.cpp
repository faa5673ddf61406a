// The font, colour, folder and file dialogs through the real exports, shown for real under
// Wine and driven from a second thread as a person would: the driver reads what the user sees
// first, types, selects and presses OK or Cancel. Every run also checks the modal rules: the
// dialog is owned by the publication's active window, the publication's windows are disabled
// while it is open, and afterwards they are enabled again and the same window is active.
// OV_TEST_USES_DESKTOP
#include <windows.h>
#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "ovtest.h"
#include "recorder.h"

using ovtest::Loaded;
using Writes = std::vector<std::pair<std::string, std::string>>;

namespace {

// Controls of the system dialogs a person looks at.
constexpr int kFontFace = cmb1, kFontStyle = cmb2, kFontSize = cmb3, kFontColour = cmb4, kFontScript = cmb5;
constexpr int kStrikeout = chx1, kUnderline = chx2;
constexpr int kColourRed = 0x2c2, kColourGreen = 0x2c3, kColourBlue = 0x2c4;  // the R, G, B boxes
constexpr int kColourCustomBoxes = 0x2d1, kColourDefine = 0x2cf, kColourAdd = 0x2c8;
constexpr int kFolderTitle = 0x3742, kFolderTree = 0x3741;
constexpr int kFileName = cmb13, kFileTypes = cmb1;

// A numbered variable's name (base followed by the index). Built by appending: g++ 12 warns
// falsely (-Wrestrict) about a short literal added to a temporary string.
std::string indexed(const char* base, std::size_t i) {
    std::string name = base;
    name += std::to_string(i);
    return name;
}

std::string lower(std::string s) {
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

bool checked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Where the dialog should open: centred across the first monitor, a third of the way down.
POINT expected_origin(HWND dialog) {
    RECT r{};
    GetWindowRect(dialog, &r);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT& m = info.rcMonitor;
    return POINT{m.left + ((m.right - m.left) - (r.right - r.left)) / 2,
                 m.top + ((m.bottom - m.top) - (r.bottom - r.top)) / 3};
}

// Whether the dialog stands where it should; where it stands when not.
::testing::AssertionResult at_expected_origin(HWND dialog) {
    RECT at{};
    GetWindowRect(dialog, &at);
    const POINT want = expected_origin(dialog);
    if (at.left == want.x && at.top == want.y) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the dialog is at " << at.left << "," << at.top << ", not at " << want.x
                                         << "," << want.y;
}

// Presses OK and expects the dialog to close. A box the dialog opens instead (a file it
// cannot find, ...) fails the test with what it says, and both are cancelled, so that a
// test never waits on a dialog nobody answers.
void confirm(HWND dialog) {
    ovtest::post_ok(dialog);
    if (ovtest::wait_closed(dialog, 5000)) return;
    HWND box = ovtest::wait_for_window("#32770", 100, nullptr, {dialog});
    ADD_FAILURE() << "the dialog stayed open" << (box ? ", saying: " + ovtest::static_texts(box) : std::string());
    if (box) {
        ovtest::post_cancel(box);
        ovtest::post_ok(box);
        ovtest::wait_closed(box, 2000);
    }
    ovtest::post_cancel(dialog);
}

class Dialogs : public testing::Test {
protected:
    ovtest::Watchdog dog_{120};
    // A file chosen moves the process's current folder: each test puts back the one it found.
    ovtest::CurrentDirectory current_{"."};
    Loaded m_;
    HWND workform_ = nullptr, application_ = nullptr;

    void SetUp() override {
        m_.host().create_windows();
        workform_ = m_.host().workform();
        application_ = m_.host().application();
        SetActiveWindow(workform_);
        ASSERT_EQ(GetActiveWindow(), workform_);
    }

    // Runs the action while `steps` drive its dialog, and checks the modal rules around it.
    std::int32_t run(const std::string& action, const std::vector<std::string>& params,
                     std::function<void(HWND)> steps) {
        std::atomic<HWND> owner{nullptr};
        std::atomic<bool> host_enabled_meanwhile{true};
        ovtest::DialogDriver driver([&](HWND dialog) {
            owner = GetWindow(dialog, GW_OWNER);
            host_enabled_meanwhile = IsWindowEnabled(workform_) || IsWindowEnabled(application_);
            steps(dialog);
        });
        m_.clear();
        std::int32_t r = m_.run(action, params);
        driver.join();
        EXPECT_TRUE(driver.found()) << action << " showed no dialog";
        EXPECT_EQ(owner.load(), workform_) << "the dialog's owner is the window that was active";
        EXPECT_FALSE(host_enabled_meanwhile.load()) << "the publication's windows stay usable under the dialog";
        expect_host_restored();
        return r;
    }

    void expect_host_restored(ovtest::Caller = {}) {
        EXPECT_TRUE(IsWindowEnabled(workform_));
        EXPECT_TRUE(IsWindowEnabled(application_));
        EXPECT_EQ(GetActiveWindow(), workform_);
    }

    Writes writes() const { return m_.writes(); }
};

// --- font dialog -------------------------------------------------------------------------

using FontDialog = Dialogs;

TEST_F(FontDialog, OpensOnTheTextsFontAndOkWritesTheFiveVariablesInOrder) {
    std::int32_t r = run("ovFontDialog", {"Arial|12|255,0,0|Bold+Italic", "F"}, [&](HWND d) {
        EXPECT_EQ(ovtest::window_text(d), "Font");
        EXPECT_EQ(ovtest::item_text(d, kFontFace), "Arial");
        EXPECT_EQ(ovtest::item_text(d, kFontStyle), "Bold Italic");
        EXPECT_EQ(ovtest::item_text(d, kFontSize), "12");
        EXPECT_EQ(ovtest::item_text(d, kFontColour), "Red");
        EXPECT_FALSE(checked(d, kUnderline));
        EXPECT_FALSE(checked(d, kStrikeout));
        EXPECT_TRUE(at_expected_origin(d));
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"F0", "255,0,0"}, {"F1", "Arial"}, {"F2", "12"}, {"F3", "Bold+Italic"},
                                {"F4", "DEFAULT_CHARSET"}}));
}

TEST_F(FontDialog, WhatTheTextOpensOnAndCancel) {
    // The face the system's dialog font stands for.
    char dialog_face[LF_FACESIZE] = {};
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    GetTextFaceA(screen, LF_FACESIZE, dialog_face);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    struct Row {
        const char* text;
        const char* face;  // null: the system's dialog face
        const char* style;
        const char* size;
        bool underline, strikeout;
        const char* colour;
    } rows[] = {
        {"Arial|12|0,0,0|Bold|x", "Arial", "Regular", "12", false, false, "Black"},   // five pieces: no style
        {"Arial|12", nullptr, "Regular", "8", false, false, "Black"},                 // two: the default font
        {"Arial|12|0,0,0|bold", "Arial", "Regular", "12", false, false, "Black"},     // lower case sets nothing
        {"Arial|14|0,0,255|Strikeout Underline", "Arial", "Regular", "14", true, true, "Blue"},
        {"Arial|x|0,128,0|Italic", "Arial", "Italic", "10", false, false, "Green"},   // not a number: 10
        {"|16|128,0,0|Bold", nullptr, "Bold", "16", false, false, "Maroon"},          // no face: the default face
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        m_.host().set("F", "before");
        for (int i = 0; i < 5; ++i) m_.host().set(indexed("F", i), "untouched");
        std::int32_t r = run("ovFontDialog", {row.text, "F"}, [&](HWND d) {
            std::string face = ovtest::item_text(d, kFontFace);
            if (row.face) EXPECT_EQ(face, row.face);
            else EXPECT_EQ(lower(face), lower(dialog_face)) << "the system's dialog face";
            EXPECT_EQ(ovtest::item_text(d, kFontStyle), row.style);
            EXPECT_EQ(ovtest::item_text(d, kFontSize), row.size);
            EXPECT_EQ(checked(d, kUnderline), row.underline);
            EXPECT_EQ(checked(d, kStrikeout), row.strikeout);
            EXPECT_EQ(ovtest::item_text(d, kFontColour), row.colour);
            ovtest::post_cancel(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"F", "False"}}));
        for (int i = 0; i < 5; ++i) EXPECT_EQ(m_.var(indexed("F", i)), "untouched");
    }
}

TEST_F(FontDialog, TheUsersChoiceComesBack) {
    std::int32_t r = run("ovFontDialog", {"Arial|12|255,0,0|Bold+Italic", "F"}, [&](HWND d) {
        EXPECT_TRUE(ovtest::select_combo(d, kFontFace, "Liberation Serif"));
        EXPECT_TRUE(ovtest::select_combo(d, kFontStyle, "Bold"));
        EXPECT_TRUE(ovtest::select_combo(d, kFontSize, "20"));
        EXPECT_TRUE(ovtest::select_combo(d, kFontColour, "Blue"));
        EXPECT_TRUE(ovtest::select_combo(d, kFontScript, "Greek"));
        PostMessageA(GetDlgItem(d, kUnderline), BM_CLICK, 0, 0);
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"F0", "0,0,255"}, {"F1", "Liberation Serif"}, {"F2", "20"},
                                {"F3", "Bold+Underline"}, {"F4", "GREEK_CHARSET"}}));
}

TEST_F(FontDialog, ColourAndScriptComeBackOnlyWhenTheUserChangedThem) {
    // A colour the dialog's list does not hold, and a new face with its first script: the
    // colour stays as given, the character set is the new face's.
    std::int32_t r = run("ovFontDialog", {"Arial|11|10,20,30|", "F"}, [&](HWND d) {
        EXPECT_TRUE(ovtest::select_combo(d, kFontFace, "Liberation Mono"));
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"F0", "10,20,30"}, {"F1", "Liberation Mono"}, {"F2", "11"}, {"F3", ""},
                                {"F4", "ANSI_CHARSET"}}));

    // The same face in other letters is no new face: the character set stays.
    r = run("ovFontDialog", {"arial|11|10,20,30", "F"}, [&](HWND d) { confirm(d); });
    EXPECT_EQ(r, 1);
    auto w = writes();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0], (std::pair<std::string, std::string>{"F0", "10,20,30"}));
    EXPECT_EQ(lower(w[1].second), "arial");
    EXPECT_EQ(w[4], (std::pair<std::string, std::string>{"F4", "DEFAULT_CHARSET"}));
}

struct ChooseFontTag {};

TEST_F(FontDialog, WhatTheDialogIsGiven) {
    struct Seen {
        LOGFONTA font{};
        DWORD flags = 0;
        COLORREF colour = 0;
        HWND owner = nullptr;
    } seen;
    ovtest::Recorder<ChooseFontTag, BOOL(CHOOSEFONTA*)> choose(m_.host().module(), "comdlg32.dll", "ChooseFontA");
    ASSERT_TRUE(choose.ok());
    choose.answers([&](CHOOSEFONTA* cf) {
        seen.font = *cf->lpLogFont;
        seen.flags = cf->Flags;
        seen.colour = cf->rgbColors;
        seen.owner = cf->hwndOwner;
        // What a dialog that cannot be shown does.
        EXPECT_FALSE(IsWindowEnabled(workform_));
        return FALSE;
    });
    const std::string long_face(5000, 'W');
    EXPECT_EQ(m_.run("ovFontDialog", {long_face + "|9|1,2,3|Bold", "F"}), 1);
    EXPECT_EQ(m_.var("F"), "False");
    expect_host_restored();
    EXPECT_EQ(std::string(seen.font.lfFaceName), std::string(31, 'W')) << "cut to the face buffer";
    EXPECT_EQ(seen.font.lfHeight, -12);  // 9 points at 96 pixels per inch
    EXPECT_EQ(seen.font.lfWeight, FW_BOLD);
    EXPECT_EQ(seen.font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(seen.colour, RGB(1, 2, 3));
    EXPECT_EQ(seen.owner, workform_);
    EXPECT_EQ(seen.flags & ~static_cast<DWORD>(CF_ENABLEHOOK), static_cast<DWORD>(CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT));
}

// --- colour dialog -----------------------------------------------------------------------

using ColourDialog = Dialogs;

// The colour a person sees in custom colour box i (eight across, two down).
COLORREF custom_box_colour(HWND dialog, int i) {
    HWND boxes = GetDlgItem(dialog, kColourCustomBoxes);
    RECT r{};
    GetClientRect(boxes, &r);
    int dx = r.right / 8, dy = r.bottom / 2;
    HDC dc = GetDC(boxes);
    COLORREF c = GetPixel(dc, (i % 8) * dx + dx / 2, (i / 8) * dy + dy / 2);
    ReleaseDC(boxes, dc);
    return c;
}

TEST_F(ColourDialog, OpensOnTheColourFullyOpenAndOkWritesColourThenAllSixteenSlots) {
    std::int32_t r = run("ovColorDialog", {"10,20,30", "cdFullOpen,cdAnyColor", "base", "C"}, [&](HWND d) {
        EXPECT_EQ(ovtest::item_text(d, kColourRed), "10");
        EXPECT_EQ(ovtest::item_text(d, kColourGreen), "20");
        EXPECT_EQ(ovtest::item_text(d, kColourBlue), "30");
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, kColourRed))) << "the custom-colour part is open";
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kColourDefine)));
        EXPECT_TRUE(at_expected_origin(d));
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    Writes want{{"C", "10,20,30"}};
    for (int i = 0; i < 16; ++i) want.push_back({"base" + std::to_string(i), "FFFFFFFF"});
    EXPECT_EQ(writes(), want);
    // All sixteen variables were read first, in slot order.
    auto gets = m_.host().events_of(nbhost::Event::GetVar);
    ASSERT_EQ(gets.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gets[static_cast<std::size_t>(i)].name, "base" + std::to_string(i));
}

TEST_F(ColourDialog, CustomColoursAreShownAndAddedToAndSlotIComesBackIntoBasePlusI) {
    m_.host().set("cc3", "0000FF");     // red
    m_.host().set("cc9", "FF0000");     // blue
    m_.host().set("cc12", "red");       // not hexadecimal: the slot stays unset
    m_.host().set("cc14", "00FF00");    // green
    std::int32_t r = run("ovColorDialog", {"", "cdFullOpen", "cc", "C"}, [&](HWND d) {
        Sleep(200);  // the boxes are painted after the dialog shows
        EXPECT_EQ(custom_box_colour(d, 3), RGB(255, 0, 0));
        EXPECT_EQ(custom_box_colour(d, 9), RGB(0, 0, 255));
        EXPECT_EQ(custom_box_colour(d, 14), RGB(0, 255, 0));
        EXPECT_EQ(ovtest::item_text(d, kColourRed), "0") << "a blank colour starts on black";
        // A person types a colour and adds it to the custom colours (the first slot).
        ovtest::set_item_text(d, kColourRed, "1");
        ovtest::set_item_text(d, kColourGreen, "2");
        ovtest::set_item_text(d, kColourBlue, "3");
        ovtest::post_command(d, kColourAdd);
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    auto w = writes();
    ASSERT_EQ(w.size(), 17u);
    EXPECT_EQ(w[0], (std::pair<std::string, std::string>{"C", "1,2,3"}));
    std::vector<std::string> want(16, "FFFFFFFF");
    want[0] = "030201";
    want[3] = "0000FF";
    want[9] = "FF0000";
    want[14] = "00FF00";
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[static_cast<std::size_t>(i) + 1].first, "cc" + std::to_string(i));
        EXPECT_EQ(w[static_cast<std::size_t>(i) + 1].second, want[static_cast<std::size_t>(i)]);
    }
}

TEST_F(ColourDialog, InitialColourOptionsAndCancel) {
    struct Row {
        const char* colour;
        const char* options;
        const char* rgb[3];
        bool full_open, can_open;
    } rows[] = {
        {"", "", {"0", "0", "0"}, false, true},
        {"-1,0,0", "", {"0", "0", "0"}, false, true},                  // the value -1 leaves black
        {"255,128,0", "cdfullopen", {"255", "128", "0"}, false, true},  // letter case counts
        {"0,0,256", "cdFullOpen", {"0", "0", "0"}, true, false},         // only the three colour bytes
        {"1,2,3", "cdPreventFullOpen", {"1", "2", "3"}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.colour) + " / " + row.options);
        m_.host().set("C", "before");
        std::int32_t r = run("ovColorDialog", {row.colour, row.options, "  ", "C"}, [&](HWND d) {
            EXPECT_EQ(ovtest::item_text(d, kColourRed), row.rgb[0]);
            EXPECT_EQ(ovtest::item_text(d, kColourGreen), row.rgb[1]);
            EXPECT_EQ(ovtest::item_text(d, kColourBlue), row.rgb[2]);
            EXPECT_EQ(IsWindowVisible(GetDlgItem(d, kColourRed)) != FALSE, row.full_open);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, kColourDefine)) != FALSE, row.can_open);
            ovtest::post_cancel(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"C", "False"}}));
        EXPECT_TRUE(m_.host().events_of(nbhost::Event::GetVar).empty()) << "a blank custom colours name reads nothing";
    }
}

TEST_F(ColourDialog, ABlankCustomColoursNameNeitherReadsNorWrites) {
    m_.host().set("0", "0000FF");
    std::int32_t r = run("ovColorDialog", {"9,8,7", "", "", "C"}, [&](HWND d) { confirm(d); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"C", "9,8,7"}}));
    EXPECT_TRUE(m_.host().events_of(nbhost::Event::GetVar).empty());
}

struct ChooseColourTag {};

TEST_F(ColourDialog, ADialogThatCannotBeShownEndsAsCancel) {
    ovtest::Recorder<ChooseColourTag, BOOL(CHOOSECOLORA*)> choose(m_.host().module(), "comdlg32.dll", "ChooseColorA");
    ASSERT_TRUE(choose.ok());
    struct Seen {
        DWORD flags = 0;
        COLORREF colour = 0;
        HWND owner = nullptr;
        COLORREF custom[16] = {};
    } seen;
    choose.answers([&](CHOOSECOLORA* cc) {
        seen.flags = cc->Flags;
        seen.colour = cc->rgbResult;
        seen.owner = cc->hwndOwner;
        std::memcpy(seen.custom, cc->lpCustColors, sizeof seen.custom);
        EXPECT_FALSE(IsWindowEnabled(workform_));
        return FALSE;
    });
    m_.host().set("K1", "ABCDEF");
    m_.host().set("K2", "xyz");
    EXPECT_EQ(m_.run("ovColorDialog", {"1,2,3", "cdSolidColor", "K", "C"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"C", "False"}}));
    expect_host_restored();
    ASSERT_EQ(choose.count(), 1u);
    EXPECT_EQ(seen.flags & ~static_cast<DWORD>(CC_ENABLEHOOK), static_cast<DWORD>(CC_RGBINIT | CC_SOLIDCOLOR));
    EXPECT_EQ(seen.colour, RGB(1, 2, 3));
    EXPECT_EQ(seen.owner, workform_);
    EXPECT_EQ(seen.custom[0], 0xFFFFFFFFu);
    EXPECT_EQ(seen.custom[1], 0xABCDEFu);
    EXPECT_EQ(seen.custom[2], 0xFFFFFFFFu) << "a slot whose text is no hexadecimal number stays unset";
}

// --- folder dialog -----------------------------------------------------------------------

using FolderDialog = Dialogs;

std::string tree_item_text(HWND tree, HTREEITEM item) {
    char text[MAX_PATH] = {};
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

std::string tree_root(HWND dialog) {
    HWND tree = GetDlgItem(dialog, kFolderTree);
    auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    return root ? tree_item_text(tree, root) : std::string();
}

// Clicks the tree's item reached from its root through the child texts, as a person does.
void select_tree_item(HWND dialog, const std::vector<std::string>& below_root) {
    HWND tree = GetDlgItem(dialog, kFolderTree);
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (const auto& text : below_root) {
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        auto child = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        while (child && tree_item_text(tree, child) != text)
            child = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)));
        ASSERT_TRUE(child) << "no item " << text;
        item = child;
    }
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

std::string desktop_folder() {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
    return path;
}

TEST_F(FolderDialog, TitleTreeAndTheChosenFolder) {
    const std::string dir = ovtest::scratch_dir();
    const std::string root = dir + "\\top";
    const std::string sub = root + "\\inner folder";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(sub.c_str(), nullptr);
    struct Row {
        const char* what;
        std::string root;
        std::string tree_root;
        std::vector<std::string> click;
        std::string chosen;
    } rows[] = {
        {"no root: the desktop", "", "Desktop", {}, desktop_folder()},
        {"a root folder", root, "top", {"inner folder"}, sub},
        {"the root folder itself", root, "top", {}, root},
        {"a root folder with blanks around is no folder", " " + root, "Desktop", {}, desktop_folder()},
        {"a missing root: the desktop", dir + "\\missing", "Desktop", {}, desktop_folder()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::int32_t r = run("ovFolderDialog", {"Pick a folder", row.root, "", "D"}, [&](HWND d) {
            EXPECT_EQ(ovtest::item_text(d, kFolderTitle), "Pick a folder");
            EXPECT_EQ(tree_root(d), row.tree_root);
            select_tree_item(d, row.click);
            confirm(d);
        });
        EXPECT_EQ(r, 1);
        auto w = writes();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].first, "D");
        EXPECT_EQ(lower(w[0].second), lower(ovtest::full_path(row.chosen)));
    }
}

TEST_F(FolderDialog, Cancel) {
    std::int32_t r = run("ovFolderDialog", {"", "", "", "D"}, [&](HWND d) { ovtest::post_cancel(d); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"D", "False"}}));
}

struct BrowseTag {};

TEST_F(FolderDialog, OptionWordsAndWhatTheBrowserIsGiven) {
    struct Seen {
        UINT flags = 0;
        bool root = false;
        std::string title;
        HWND owner = nullptr;
    } seen;
    ovtest::Recorder<BrowseTag, PIDLIST_ABSOLUTE(BROWSEINFOA*)> browse(m_.host().module(), "shell32.dll",
                                                                       "SHBrowseForFolderA");
    ASSERT_TRUE(browse.ok());
    browse.answers([&](BROWSEINFOA* info) {
        seen = {info->ulFlags, info->pidlRoot != nullptr, info->lpszTitle ? info->lpszTitle : "", info->hwndOwner};
        return browse.original()(info);
    });
    struct Row {
        const char* words;
        UINT flags;
        bool edit_box, new_folder_button;
    } rows[] = {
        {"", BIF_RETURNONLYFSDIRS, false, false},
        // Wine's classic browser has no edit box at all; the flag reaches it all the same.
        {"BIF_EDITBOX", BIF_RETURNONLYFSDIRS | BIF_EDITBOX, false, false},
        {"bif_editbox bif_newdialogstyle", BIF_RETURNONLYFSDIRS, false, false},
        {"BIF_NEWDIALOGSTYLE BIF_EDITBOX", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX, true, true},
        {"BIF_NEWDIALOGSTYLE,BIF_NONEWFOLDERBUTTON", BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON,
         false, false},
        {"BIF_UAHINT BIF_BROWSEINCLUDEFILES", BIF_RETURNONLYFSDIRS | BIF_UAHINT | BIF_BROWSEINCLUDEFILES, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        std::int32_t r = run("ovFolderDialog", {"%s%n", ovtest::scratch_dir(), row.words, "D"}, [&](HWND d) {
            bool edit = false, new_folder = false;
            for (HWND e : ovtest::children_of_class(d, "Edit")) edit = edit || IsWindowVisible(e);
            for (HWND b : ovtest::children_of_class(d, "Button"))
                new_folder = new_folder || (GetDlgCtrlID(b) != IDOK && GetDlgCtrlID(b) != IDCANCEL && IsWindowVisible(b));
            EXPECT_EQ(edit, row.edit_box);
            EXPECT_EQ(new_folder, row.new_folder_button);
            ovtest::post_cancel(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(seen.flags, row.flags);
        EXPECT_TRUE(seen.root);
        EXPECT_EQ(seen.title, "%s%n");
        EXPECT_EQ(seen.owner, workform_);
    }
}

TEST_F(FolderDialog, ABrowserThatShowsNothingEndsAsCancel) {
    ovtest::Recorder<BrowseTag, PIDLIST_ABSOLUTE(BROWSEINFOA*)> browse(m_.host().module(), "shell32.dll",
                                                                       "SHBrowseForFolderA", nullptr);
    ASSERT_TRUE(browse.ok());
    EXPECT_EQ(m_.run("ovFolderDialog", {"t", "", "", "D"}), 1);
    EXPECT_EQ(browse.count(), 1u);
    EXPECT_EQ(m_.writes(), (Writes{{"D", "False"}}));
    expect_host_restored();
}

// --- file dialogs ------------------------------------------------------------------------

using FileDialogs = Dialogs;
using ovtest::file_name_text;
using ovtest::is_newer_file_dialog;
using ovtest::listed_files;
using ovtest::shown_folder;
using ovtest::type_file_name;

// Which of the system's file dialogs an action is to show.
enum class Shown {
    Newer,     // the newer dialog: the system makes its dialog object
    Explorer,  // the classic explorer dialog: the system cannot make the object
    OldStyle,  // the classic dialog of "ofOldStyleDialog"
};

const char* shown_name(Shown s) {
    switch (s) {
        case Shown::Newer: return "newer dialog";
        case Shown::Explorer: return "classic explorer dialog";
        case Shown::OldStyle: return "old-style dialog";
    }
    return "";
}

bool is_file_dialog_class(const CLSID& clsid) {
    return IsEqualCLSID(clsid, CLSID_FileOpenDialog) || IsEqualCLSID(clsid, CLSID_FileSaveDialog);
}

struct CreateTag {};

// The module's COM object creation, watched in its import table: every file dialog object it
// asks for is counted and, when `refuse` is set, refused the way a thread without COM refuses
// it (a system without the newer dialog answers much the same). Other objects are made as usual.
class DialogObjects {
public:
    DialogObjects(HMODULE module, bool refuse) : create_(module, "ole32.dll", "CoCreateInstance") {
        create_.answers([this, refuse](REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
            if (!is_file_dialog_class(clsid)) return create_.original()(clsid, outer, context, iid, out);
            ++asked_;
            if (refuse) {
                *out = nullptr;
                return CO_E_NOTINITIALIZED;
            }
            HRESULT hr = create_.original()(clsid, outer, context, iid, out);
            if (SUCCEEDED(hr) && IsEqualIID(iid, IID_IFileDialog)) made_ = static_cast<IFileDialog*>(*out);
            return hr;
        });
    }
    bool ok() const { return create_.ok(); }
    int asked() const { return asked_; }
    // The last dialog object the module made: alive while its dialog is shown.
    IFileDialog* made() const { return made_; }

private:
    std::atomic<int> asked_{0};
    std::atomic<IFileDialog*> made_{nullptr};
    ovtest::Recorder<CreateTag, HRESULT(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*)> create_;
};

// The dialog an action is to show, made so: "ofOldStyleDialog" added to the words, or the
// object creation refused for the classic explorer dialog.
struct ShownAs {
    std::optional<DialogObjects> objects;
    std::string words;
    ShownAs(HMODULE module, Shown shown, const std::string& words_in) : words(words_in) {
        if (shown == Shown::Explorer) objects.emplace(module, true);
        if (shown == Shown::OldStyle) words += " ofOldStyleDialog";
    }
};

// Where the dialog stands, as a person sees it: the folder's name in the classic dialogs, what
// the list shows in every dialog.
std::string whereabouts(HWND d) {
    Sleep(200);  // the list is filled after the dialog shows
    std::string seen = ovtest::item_text(d, stc1) + "|" + shown_folder(d);
    auto files = listed_files(d);
    // The old-style dialog lists in list boxes of its own: files, and the folders on the way.
    for (int id : {lst1, lst2}) {
        HWND list = GetDlgItem(d, id);
        LRESULT n = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < n; ++i) {
            char text[MAX_PATH * 2] = {};
            if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < MAX_PATH) SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            files.emplace_back(text);
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) seen += "|" + f;
    return seen;
}

// What a person sees of which dialog it is.
void expect_dialog(HWND d, Shown shown) {
    EXPECT_EQ(is_newer_file_dialog(d), shown == Shown::Newer) << "expected the " << shown_name(shown);
    if (shown == Shown::Explorer) {
        EXPECT_TRUE(GetDlgItem(d, kFileName)) << "the explorer dialog's file name combo box";
    }
    // (The old-style flags show Wine's old dialog, with its own visible file list, only for a
    // multiple selection; otherwise Wine shows its explorer look. Which flags the module gives
    // is checked on the recorded call.)
    if (shown == Shown::OldStyle && IsWindowVisible(GetDlgItem(d, lst1))) {
        EXPECT_FALSE(GetDlgItem(d, kFileName)) << "the old-style dialog has no file name combo box";
    }
}

// Selects the names in the classic dialog's file list, as clicks with Ctrl held do.
void pick_in_classic_list(HWND dialog, const std::vector<std::string>& names) {
    HWND list = GetDlgItem(dialog, lst1);
    ASSERT_TRUE(list) << "no classic file list";
    for (const auto& name : names) {
        LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
        ASSERT_NE(at, LB_ERR) << name << " is not listed";
        SendMessageA(list, LB_SETSEL, TRUE, at);
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// A folder of the test's own with a short path, for names so long that the scratch folder's
// path and theirs would pass the system's path limit together. Removed with what it holds.
class ShortFolder {
public:
    ShortFolder() {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + "ovfd" + std::to_string(GetCurrentProcessId());
        remove();
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ShortFolder() { remove(); }
    ShortFolder(const ShortFolder&) = delete;
    ShortFolder& operator=(const ShortFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    void remove() {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((path_ + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path_.c_str());
    }
    std::string path_;
};

TEST_F(FileDialogs, OpenShowsItsSettingsAndReturnsTheChosenFile) {
    const std::string dir = ovtest::scratch_dir();
    ovtest::write_file(dir + "\\first.txt", "1");
    ovtest::write_file(dir + "\\second.log", "2");
    const std::string folder_name = lower(dir.substr(dir.find_last_of('\\') + 1));
    for (Shown shown : {Shown::Newer, Shown::Explorer}) {
        SCOPED_TRACE(shown_name(shown));
        ShownAs as(m_.host().module(), shown, "");
        std::int32_t r = run("ovOpenFileDialog",
                             {"first.txt", "txt", "Text files|*.txt|Logs|*.log;*.txt|All|*.*", "2", dir, "Pick a log", as.words, "O"},
                             [&](HWND d) {
                                 expect_dialog(d, shown);
                                 EXPECT_EQ(ovtest::window_text(d), "Pick a log");
                                 EXPECT_EQ(file_name_text(d), "first.txt");
                                 HWND types = GetDlgItem(d, kFileTypes);
                                 EXPECT_EQ(ovtest::combo_entries(types), (std::vector<std::string>{"Text files", "Logs", "All"}));
                                 EXPECT_EQ(ovtest::combo_selection(types), 1);
                                 if (shown == Shown::Explorer) {
                                     EXPECT_EQ(lower(shown_folder(d)), folder_name);
                                 }
                                 // The folder's own files are listed, under the first type's
                                 // patterns as well as the second's.
                                 auto files = listed_files(d);
                                 std::sort(files.begin(), files.end());
                                 EXPECT_EQ(files, (std::vector<std::string>{"first.txt", "second.log"}));
                                 type_file_name(d, "second.log");
                                 confirm(d);
                             });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"O", ovtest::full_path(dir + "\\second.log")}}));
    }
}

TEST_F(FileDialogs, TheClassicDialogWhenTheNewerCannotBeMadeOrIsAskedFor) {
    const std::string dir = ovtest::scratch_dir();
    ovtest::write_file(dir + "\\pick.txt", "1");
    struct Row {
        const char* action;
        const char* words;
        bool refuse;
        Shown shown;
        int asked;  // file dialog objects the module asks the system for
    } rows[] = {
        {"ovOpenFileDialog", "", false, Shown::Newer, 1},
        {"ovSaveFileDialog", "", false, Shown::Newer, 1},
        {"ovOpenImageDialog", "", false, Shown::Newer, 1},  // the picture variants show the same one
        {"ovSaveImageDialog", "", false, Shown::Newer, 1},
        {"ovOpenFileDialog", "", true, Shown::Explorer, 1},
        {"ovSaveImageDialog", "", true, Shown::Explorer, 1},
        {"ovOpenFileDialog", "ofOldStyleDialog", false, Shown::OldStyle, 0},
        {"ovSaveFileDialog", "ofOldStyleDialog", false, Shown::OldStyle, 0},
        {"ovOpenImageDialog", "ofOldStyleDialog", true, Shown::OldStyle, 0},
        {"ovOpenFileDialog", "ofoldstyledialog", false, Shown::Newer, 1},  // letter case counts
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + row.words + (row.refuse ? " (no dialog object)" : ""));
        DialogObjects objects(m_.host().module(), row.refuse);
        ASSERT_TRUE(objects.ok());
        std::int32_t r = run(row.action, {"", "", "", "", dir, "", row.words, "F"}, [&](HWND d) {
            expect_dialog(d, row.shown);
            type_file_name(d, "pick.txt");
            confirm(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(objects.asked(), row.asked);
        EXPECT_EQ(writes(), (Writes{{"F", ovtest::full_path(dir + "\\pick.txt")}}));
    }
}

TEST_F(FileDialogs, WhatTheNewerDialogIsGiven) {
    const std::string dir = ovtest::scratch_dir();
    const std::string all_words =
        "ofOverwritePrompt ofNoChangeDir ofNoValidate ofAllowMultiSelect ofPathMustExist ofFileMustExist "
        "ofCreatePrompt ofShareAware ofNoReadOnlyReturn ofNoTestFileCreate ofNoNetworkButton ofNoLongNames "
        "ofNoDereferenceLinks ofEnableIncludeNotify ofEnableSizing ofDontAddToRecent ofForceShowHidden";
    // Only file-system items can be chosen: the actions hand back paths.
    const DWORD base = FOS_FORCEFILESYSTEM;
    const DWORD shared = FOS_NOCHANGEDIR | FOS_NOVALIDATE | FOS_SHAREAWARE | FOS_NOREADONLYRETURN |
                         FOS_NOTESTFILECREATE | FOS_NODEREFERENCELINKS | FOS_DONTADDTORECENT | FOS_FORCESHOWHIDDEN;
    const DWORD open_only = FOS_ALLOWMULTISELECT | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_CREATEPROMPT;
    struct Row {
        const char* action;
        std::string words;
        DWORD options;
    } rows[] = {
        // The dialog's own defaults (a must-exist file, an overwrite prompt) are replaced.
        {"ovOpenFileDialog", "", base},
        {"ovSaveFileDialog", "", base},
        {"ovOpenFileDialog", all_words, base | shared | open_only},
        {"ovSaveFileDialog", all_words, base | shared | FOS_OVERWRITEPROMPT},
        {"ovOpenImageDialog", all_words, base | shared | open_only},
        {"ovSaveImageDialog", all_words, base | shared | FOS_OVERWRITEPROMPT},
        {"ovOpenFileDialog", "ofExNoPlacesBar", base | FOS_HIDEPINNEDPLACES},
        {"ovOpenFileDialog", "ofEnableSizing ofNoNetworkButton ofNoLongNames ofEnableIncludeNotify", base},
        {"ovOpenFileDialog", "OFALLOWMULTISELECT offilemustexist", base},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + row.words);
        DialogObjects objects(m_.host().module(), false);
        ASSERT_TRUE(objects.ok());
        std::int32_t r = run(row.action, {"start.txt", "txt", "T|*.t|U|*.u", "2", dir, "Title", row.words, "R"}, [&](HWND d) {
            EXPECT_TRUE(is_newer_file_dialog(d));
            IFileDialog* object = objects.made();
            ASSERT_TRUE(object);
            // Read from the object itself while it is shown: what the module told it.
            FILEOPENDIALOGOPTIONS options = 0;
            EXPECT_EQ(object->GetOptions(&options), S_OK);
            EXPECT_EQ(options, row.options) << std::hex << options << " against " << row.options;
            UINT type = 0;
            EXPECT_EQ(object->GetFileTypeIndex(&type), S_OK);
            EXPECT_EQ(type, 2u) << "counted from 1";
            IShellItem* folder = nullptr;
            ASSERT_EQ(object->GetFolder(&folder), S_OK);
            PWSTR path = nullptr;
            EXPECT_EQ(folder->GetDisplayName(SIGDN_FILESYSPATH, &path), S_OK);
            char ansi[MAX_PATH * 2] = {};
            if (path) WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi, nullptr, nullptr);
            CoTaskMemFree(path);
            folder->Release();
            EXPECT_EQ(lower(ansi), lower(ovtest::full_path(dir)));
            // And what a person sees.
            EXPECT_EQ(ovtest::window_text(d), "Title");
            EXPECT_EQ(file_name_text(d), "start.txt");
            EXPECT_EQ(ovtest::combo_entries(GetDlgItem(d, kFileTypes)), (std::vector<std::string>{"T", "U"}));
            EXPECT_EQ(ovtest::combo_selection(GetDlgItem(d, kFileTypes)), 1);
            ovtest::post_cancel(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"R", "False"}}));
        EXPECT_EQ(objects.asked(), 1);
    }
}

TEST_F(FileDialogs, FilterIndexAndCancel) {
    struct Row {
        const char* action;
        const char* index;
        int selected;
    } rows[] = {
        {"ovOpenFileDialog", "abc", 0}, {"ovOpenFileDialog", "", 0},    {"ovOpenFileDialog", "1", 0},
        {"ovOpenFileDialog", "3", 2},   {"ovOpenFileDialog", " 2", 1},  {"ovOpenFileDialog", "$2", 1},
        {"ovSaveFileDialog", "abc", 0}, {"ovSaveFileDialog", "2", 1},   {"ovOpenImageDialog", "x3", 2},
        {"ovSaveImageDialog", "3", 2},
        // Indexes that name no pair: the first, as the classic dialog has it.
        {"ovOpenFileDialog", "0", 0},   {"ovOpenFileDialog", "4", 0},   {"ovSaveFileDialog", "-1", 0},
    };
    for (Shown shown : {Shown::Newer, Shown::Explorer}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(shown_name(shown)) + " " + row.action + " " + row.index);
            ShownAs as(m_.host().module(), shown, "ofAllowMultiSelect");
            m_.host().set("O0", "untouched");
            std::int32_t r = run(row.action, {"", "", "A|*.a|B|*.b|C|*.c", row.index, "", "", as.words, "O"}, [&](HWND d) {
                expect_dialog(d, shown);
                EXPECT_EQ(ovtest::combo_entries(GetDlgItem(d, kFileTypes)), (std::vector<std::string>{"A", "B", "C"}));
                EXPECT_EQ(ovtest::combo_selection(GetDlgItem(d, kFileTypes)), row.selected);
                ovtest::post_cancel(d);
            });
            EXPECT_EQ(r, 1);
            EXPECT_EQ(writes(), (Writes{{"O", "False"}}));
            EXPECT_EQ(m_.var("O0"), "untouched");
        }
    }
}

TEST_F(FileDialogs, MultipleSelectionWritesOneVariablePerFile) {
    const std::string dir = ovtest::scratch_dir();
    for (const char* name : {"a.txt", "b.txt", "c d.txt"}) ovtest::write_file(dir + "\\" + name, "x");
    struct Row {
        const char* action;
        Shown shown;
        const char* typed;
        std::vector<std::string> files;
    } rows[] = {
        {"ovOpenFileDialog", Shown::Newer, "\"a.txt\" \"b.txt\" \"c d.txt\"", {"a.txt", "b.txt", "c d.txt"}},
        {"ovOpenFileDialog", Shown::Newer, "b.txt", {"b.txt"}},
        {"ovOpenImageDialog", Shown::Newer, "\"c d.txt\" \"a.txt\"", {"c d.txt", "a.txt"}},
        {"ovOpenFileDialog", Shown::Explorer, "\"a.txt\" \"b.txt\" \"c d.txt\"", {"a.txt", "b.txt", "c d.txt"}},
        {"ovOpenImageDialog", Shown::Explorer, "\"c d.txt\" \"a.txt\"", {"c d.txt", "a.txt"}},
        // The classic dialog: a name picked in its file list, and a lone name holding blanks.
        // (Wine's classic dialog hands back only the name under the caret, never the list of
        // names separated by blanks that Windows gives; the native tests read that list.)
        {"ovOpenFileDialog", Shown::OldStyle, "", {"b.txt"}},
        {"ovOpenFileDialog", Shown::OldStyle, "c d.txt", {"c d.txt"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + shown_name(row.shown) + " " + row.typed);
        ShownAs as(m_.host().module(), row.shown, "ofAllowMultiSelect ofFileMustExist");
        m_.host().set("O", "kept");
        for (int i = 0; i < 4; ++i) m_.host().set(indexed("O", i), "old");
        std::int32_t r = run(row.action, {"", "", "", "", dir, "", as.words, "O"}, [&](HWND d) {
            expect_dialog(d, row.shown);
            if (*row.typed) type_file_name(d, row.typed);
            else pick_in_classic_list(d, row.files);
            confirm(d);
        });
        EXPECT_EQ(r, 1);
        std::set<std::string> got, expected;
        for (const auto& [name, value] : writes()) got.insert(name + "=" + value);
        for (std::size_t i = 0; i < row.files.size(); ++i)
            expected.insert(indexed("O", i) + "=" + ovtest::full_path(dir + "\\" + row.files[i]));
        EXPECT_EQ(got, expected) << "one full path per variable, whatever order the dialog returns them in";
        EXPECT_EQ(m_.var("O"), "kept");
        for (std::size_t i = row.files.size(); i < 4; ++i) EXPECT_EQ(m_.var(indexed("O", i)), "old");
    }
}

TEST_F(FileDialogs, AMultipleSelectionOfManyLongNamesComesBackWhole) {
    ShortFolder folder;
    const std::string& dir = folder.path();
    std::set<std::string> expected;
    std::string typed;  // every name in quotes, as the dialog itself lists a selection
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        std::string name = std::to_string(1000 + i) + "_" + std::string(181, 'n') + ".txt";  // 190 characters
        ASSERT_EQ(name.size(), 190u);
        ovtest::write_file(dir + "\\" + name, "x");
        expected.insert(ovtest::full_path(dir + "\\" + name));
        typed += "\"" + name + "\" ";
    }
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFiles));
    ASSERT_FALSE(expected.count("")) << "a path too long for the system's limit";
    for (Shown shown : {Shown::Newer, Shown::Explorer}) {
        SCOPED_TRACE(shown_name(shown));
        ShownAs as(m_.host().module(), shown, "ofAllowMultiSelect");
        std::int32_t r = run("ovOpenFileDialog", {"", "", "", "", dir, "", as.words, "O"}, [&](HWND d) {
            expect_dialog(d, shown);
            if (shown == Shown::Newer) {
                // The newer dialog rebuilds its selection for every item a selection adds (under
                // Wine, minutes for hundreds): the names are pasted into its file name box.
                type_file_name(d, typed);
            } else {
                // Every file of the list selected, as Ctrl+A does.
                HWND list = ovtest::children_of_class(d, "SysListView32").at(0);
                LVITEMA all{};
                all.stateMask = LVIS_SELECTED;
                all.state = LVIS_SELECTED;
                SetFocus(list);
                SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
                Sleep(300);
            }
            confirm(d);
        });
        EXPECT_EQ(r, 1);
        auto w = writes();
        ASSERT_EQ(w.size(), static_cast<std::size_t>(kFiles));
        std::set<std::string> got;
        for (std::size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].first, indexed("O", i));
            got.insert(w[i].second);
        }
        EXPECT_EQ(got, expected);
    }
}

TEST_F(FileDialogs, SaveDialogsReturnOnePath) {
    const std::string dir = ovtest::scratch_dir();
    struct Row {
        const char* action;
        Shown shown;
        const char* ext;
        const char* typed;
        const char* want;
    } rows[] = {
        {"ovSaveFileDialog", Shown::Newer, "txt", "report", "report.txt"},  // the default extension is added
        // Wine's newer dialog adds the default extension to a name with another one as well
        // (Windows adds it only where the name's own extension is unknown to it).
        {"ovSaveFileDialog", Shown::Newer, "txt", "report.log", "report.log.txt"},
        {"ovSaveFileDialog", Shown::Newer, "txt", "report.txt", "report.txt"},
        {"ovSaveFileDialog", Shown::Newer, "", "plain", "plain"},
        {"ovSaveImageDialog", Shown::Newer, "bmp", "shot", "shot.bmp"},
        {"ovSaveFileDialog", Shown::Explorer, "txt", "report", "report.txt"},
        {"ovSaveFileDialog", Shown::Explorer, "txt", "report.log", "report.log"},
        {"ovSaveFileDialog", Shown::Explorer, "", "plain", "plain"},
        {"ovSaveImageDialog", Shown::OldStyle, "bmp", "shot", "shot.bmp"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + shown_name(row.shown) + " " + row.typed);
        ShownAs as(m_.host().module(), row.shown, "ofAllowMultiSelect");
        m_.host().set("S0", "old");
        std::int32_t r = run(row.action, {"", row.ext, "", "", dir, "", as.words, "S"}, [&](HWND d) {
            expect_dialog(d, row.shown);
            type_file_name(d, row.typed);
            confirm(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"S", ovtest::full_path(dir + "\\" + row.want)}}));
        EXPECT_EQ(m_.var("S0"), "old");
    }
}

TEST_F(FileDialogs, AnEmptyFilterOffersNoFileTypes) {
    for (Shown shown : {Shown::Newer, Shown::Explorer}) {
        SCOPED_TRACE(shown_name(shown));
        ShownAs as(m_.host().module(), shown, "");
        std::int32_t r = run("ovSaveImageDialog", {"", "", "", "1", "", "", as.words, "S"}, [&](HWND d) {
            expect_dialog(d, shown);
            EXPECT_TRUE(ovtest::combo_entries(GetDlgItem(d, kFileTypes)).empty());
            ovtest::post_cancel(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"S", "False"}}));
    }
}

TEST_F(FileDialogs, TheNewerDialogCanAlwaysBeResizedTheClassicOnlyWhenTheWordIsTaken) {
    struct Row {
        const char* action;
        const char* words;
        Shown shown;
        bool resizable;
    } rows[] = {
        {"ovOpenFileDialog", "", Shown::Newer, true},
        {"ovOpenFileDialog", "ofEnableSizing", Shown::Newer, true},
        {"ovSaveImageDialog", "", Shown::Newer, true},
        {"ovOpenFileDialog", "", Shown::Explorer, false},
        {"ovOpenFileDialog", "ofEnableSizing", Shown::Explorer, false},  // not a word this one takes
        {"ovOpenImageDialog", "", Shown::Explorer, false},
        {"ovOpenImageDialog", "ofEnableSizing", Shown::Explorer, true},
        {"ovSaveFileDialog", "ofEnableSizing", Shown::Explorer, true},
        {"ovSaveImageDialog", "ofenablesizing", Shown::Explorer, false},  // letter case counts
        {"ovSaveImageDialog", "ofEnableSizing", Shown::Explorer, true},
        {"ovOpenFileDialog", "ofEnableSizing", Shown::OldStyle, false},
        {"ovSaveFileDialog", "", Shown::OldStyle, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + shown_name(row.shown) + " " + row.words);
        ShownAs as(m_.host().module(), row.shown, row.words);
        std::int32_t r = run(row.action, {"", "", "", "", "", "", as.words, "R"}, [&](HWND d) {
            expect_dialog(d, row.shown);
            // A frame that can be dragged is what a person resizes by.
            EXPECT_EQ((GetWindowLongA(d, GWL_STYLE) & WS_THICKFRAME) != 0, row.resizable);
            ovtest::post_cancel(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"R", "False"}}));
    }
}

TEST_F(FileDialogs, DeviceNamesAndMissingFoldersOpenWhereNoFolderWould) {
    const std::string dir = ovtest::scratch_dir();
    for (Shown shown : {Shown::Newer, Shown::Explorer, Shown::OldStyle}) {
        SCOPED_TRACE(shown_name(shown));
        // Where the dialog opens without a folder (it lists something there).
        std::string plain;
        {
            // (A multiple selection, so that Wine shows its old dialog for the old-style flags.)
            ShownAs as(m_.host().module(), shown, "ofAllowMultiSelect");
            run("ovOpenFileDialog", {"", "", "", "", "", "", as.words, "O"}, [&](HWND d) {
                plain = whereabouts(d);
                ovtest::post_cancel(d);
            });
        }
        EXPECT_FALSE(plain.empty());
        for (std::string folder : {std::string("CON"), std::string("NUL:"), std::string("nul"), std::string("COM1"),
                                   dir + "\\CON", dir + "\\missing", std::string(" ") + dir}) {
            SCOPED_TRACE(folder);
            ShownAs as(m_.host().module(), shown, "ofAllowMultiSelect");
            std::int32_t r = run("ovOpenFileDialog", {"", "", "", "", folder, "", as.words, "O"}, [&](HWND d) {
                expect_dialog(d, shown);
                EXPECT_EQ(whereabouts(d), plain);
                ovtest::post_cancel(d);
            });
            EXPECT_EQ(r, 1);
            EXPECT_EQ(writes(), (Writes{{"O", "False"}}));
        }
    }
}

TEST_F(FileDialogs, AskingAboutEachItemStillListsThemAll) {
    const std::string dir = ovtest::scratch_dir();
    for (const char* name : {"one.txt", "two.dat"}) ovtest::write_file(dir + "\\" + name, "x");
    CreateDirectoryA((dir + "\\sub").c_str(), nullptr);
    for (Shown shown : {Shown::Newer, Shown::Explorer}) {
        SCOPED_TRACE(shown_name(shown));
        ShownAs as(m_.host().module(), shown, "ofEnableIncludeNotify");
        std::int32_t r = run("ovOpenFileDialog", {"", "", "", "", dir, "", as.words, "O"}, [&](HWND d) {
            expect_dialog(d, shown);
            Sleep(200);
            auto files = listed_files(d);
            std::sort(files.begin(), files.end());
            EXPECT_EQ(files, (std::vector<std::string>{"one.txt", "sub", "two.dat"}));
            type_file_name(d, "two.dat");
            confirm(d);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"O", ovtest::full_path(dir + "\\two.dat")}}));
    }
}

TEST_F(FileDialogs, OverwritePromptIsAnsweredInASecondBox) {
    const std::string dir = ovtest::scratch_dir();
    const std::string file = dir + "\\exists.txt";
    ovtest::write_file(file, "x");
    for (Shown shown : {Shown::Newer, Shown::Explorer}) {
        SCOPED_TRACE(shown_name(shown));
        ShownAs as(m_.host().module(), shown, "ofOverwritePrompt");
        std::int32_t r = run("ovSaveFileDialog", {"exists.txt", "", "", "", dir, "", as.words, "S"}, [&](HWND d) {
            expect_dialog(d, shown);
            ovtest::post_ok(d);
            HWND prompt = ovtest::wait_for_window("#32770", 5000, nullptr, {d});
            ASSERT_TRUE(prompt) << "no overwrite prompt";
            Sleep(150);
            ovtest::post_command(prompt, IDYES);
        });
        EXPECT_EQ(r, 1);
        EXPECT_EQ(writes(), (Writes{{"S", ovtest::full_path(file)}}));
    }
    // Without the word, the newer dialog's own prompt is not asked for either.
    std::int32_t r = run("ovSaveFileDialog", {"exists.txt", "", "", "", dir, "", "", "S"}, [&](HWND d) { confirm(d); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"S", ovtest::full_path(file)}}));
}

// The process's current folder after a file dialog, judged by what a bare file name finds
// afterwards: after OK the chosen file's folder, unless "ofNoChangeDir" keeps the one from
// before the call; after Cancel, the one from before. The same on every dialog and path,
// whatever the dialog did to the current folder while it was open.
TEST_F(FileDialogs, TheCurrentFolderFollowsTheChoiceUnlessTheWordKeepsIt) {
    const std::string dir = ovtest::scratch_dir();
    // Each folder holds a probe file of a size of its own: the size ovFileSize reads for the
    // bare name says which folder was current.
    const std::string before = dir + "\\before", chosen = dir + "\\chosen", wander = dir + "\\wander";
    const std::pair<const std::string*, const char*> probes[] = {{&before, "1"}, {&chosen, "22"}, {&wander, "333"}};
    for (const auto& [folder, bytes] : probes) {
        ASSERT_TRUE(CreateDirectoryA(folder->c_str(), nullptr)) << *folder;
        ovtest::write_file(*folder + "\\probe.txt", bytes);
    }
    for (const char* name : {"pick.txt", "also.txt"}) ovtest::write_file(chosen + "\\" + name, "x");
    const std::string doomed = dir + "\\doomed";

    struct Row {
        const char* action;
        Shown shown;
        bool keep;  // "ofNoChangeDir" among the words
        bool ok;    // OK, else Cancel
        bool multiple = false;  // two files chosen ("ofAllowMultiSelect")
        bool removed = false;   // the chosen file's folder is removed while the dialog is open
    };
    std::vector<Row> rows;
    for (const char* action : {"ovOpenFileDialog", "ovSaveFileDialog", "ovOpenImageDialog", "ovSaveImageDialog"})
        for (Shown shown : {Shown::Newer, Shown::Explorer, Shown::OldStyle})
            for (bool keep : {false, true})
                for (bool ok : {true, false}) rows.push_back({action, shown, keep, ok});
    // A multiple choice, and a chosen folder gone before OK is pressed (the result is still the
    // path chosen; the current folder stays).
    for (Shown shown : {Shown::Newer, Shown::Explorer})
        for (bool keep : {false, true}) {
            rows.push_back({"ovOpenFileDialog", shown, keep, true, /*multiple*/ true});
            rows.push_back({"ovOpenImageDialog", shown, keep, true, /*multiple*/ true});
            rows.push_back({"ovSaveFileDialog", shown, keep, true, false, /*removed*/ true});
            rows.push_back({"ovOpenFileDialog", shown, keep, true, false, /*removed*/ true});
        }

    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + shown_name(row.shown) + (row.keep ? " ofNoChangeDir" : "") +
                     (row.ok ? " OK" : " Cancel") + (row.multiple ? " two files" : "") +
                     (row.removed ? " folder removed" : ""));
        const std::string& from = row.removed ? doomed : chosen;
        if (row.removed) {
            ASSERT_TRUE(CreateDirectoryA(doomed.c_str(), nullptr));
            ovtest::write_file(doomed + "\\pick.txt", "x");
        }
        std::vector<std::string> files = {ovtest::full_path(from + "\\pick.txt")};
        if (row.multiple) files.push_back(ovtest::full_path(from + "\\also.txt"));
        ShownAs as(m_.host().module(), row.shown, std::string(row.keep ? "ofNoChangeDir " : "") +
                                                      (row.multiple ? "ofAllowMultiSelect" : ""));
        ovtest::CurrentDirectory here(before);
        // A multiple choice is made among the names of the folder shown; one file is typed as
        // a full path in a dialog that shows another folder.
        const std::string opens_in = row.multiple ? chosen : wander;
        std::int32_t r = run(row.action, {"", "", "", "", opens_in, "", as.words, "F"}, [&](HWND d) {
            expect_dialog(d, row.shown);
            // While the user browses, the system's dialog may make the folder it shows current
            // (the classic one does with every folder it shows): so it has, here.
            SetCurrentDirectoryA(wander.c_str());
            if (row.multiple) type_file_name(d, "\"pick.txt\" \"also.txt\"");
            else type_file_name(d, files.front());
            if (row.removed) {
                DeleteFileA((doomed + "\\pick.txt").c_str());
                EXPECT_TRUE(RemoveDirectoryA(doomed.c_str()));
            }
            if (row.ok) confirm(d);
            else ovtest::post_cancel(d);
        });
        EXPECT_EQ(r, 1);
        Writes want;
        if (!row.ok) want = {{"F", "False"}};
        else if (row.multiple) want = {{"F0", files[0]}, {"F1", files[1]}};
        else want = {{"F", files[0]}};
        if (row.multiple) {
            Writes got = writes();
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want);
        } else {
            EXPECT_EQ(writes(), want);
        }

        const bool follows = row.ok && !row.keep && !row.removed;
        const std::string& expected = follows ? chosen : before;
        char current[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, current);
        EXPECT_EQ(lower(current), lower(ovtest::full_path(expected)));
        m_.clear();
        EXPECT_EQ(m_.run("ovFileSize", {"probe.txt", "Z"}), 1);
        EXPECT_EQ(m_.var("Z"), std::to_string(follows ? 2 : 1)) << "the bare name is found in the wrong folder";
        if (row.removed) RemoveDirectoryA(doomed.c_str());
    }
}

std::wstring current_folder() {
    wchar_t out[MAX_PATH * 2] = {};
    GetCurrentDirectoryW(MAX_PATH * 2, out);
    return out;
}

// A file name in the test's wide text, its ANSI form, and whether the code page holds it.
std::string ansi_of(const std::wstring& text) {
    char out[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

std::wstring wide_of(const std::string& text) {
    wchar_t out[MAX_PATH * 2] = {};
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, MAX_PATH * 2);
    return out;
}

TEST_F(FileDialogs, APathTheCodePageCannotHoldComesBackInItsShortFormOrAsFalse) {
    ASSERT_EQ(GetACP(), 1252u) << "the names below are chosen for code page 1252";
    const std::string dir = ovtest::scratch_dir();
    const std::wstring wdir = wide_of(dir);
    const std::wstring house = L"\x0434\x043e\x043c.txt";         // Cyrillic: not in code page 1252
    const std::wstring cafe = L"caf\x00e9.txt";                   // é is in code page 1252
    const std::wstring cyrillic_dir = wdir + L"\\\x043f\x0430\x043f\x043a\x0430";
    // The scratch folder's name repeats when a later run gets the same process number, and its
    // clean-up works through the ANSI names, which cannot name these: they go by their own names,
    // before and after.
    auto remove_wide_names = [&] {
        DeleteFileW((wdir + L"\\" + house).c_str());
        DeleteFileW((wdir + L"\\" + cafe).c_str());
        RemoveDirectoryW(cyrillic_dir.c_str());
    };
    remove_wide_names();
    struct AtEnd {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } at_end{remove_wide_names};
    // Back out of the folders before they are removed (a current folder cannot be, on Windows).
    ovtest::CurrentDirectory here(dir);
    for (const std::wstring& file : {wdir + L"\\" + house, wdir + L"\\" + cafe}) {
        HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "a Unicode file name needs Wine on a UTF-8 locale (OV_TEST_LC_ALL=C.UTF-8)";
        CloseHandle(h);
    }
    ASSERT_TRUE(CreateDirectoryW(cyrillic_dir.c_str(), nullptr));

    // An existing file: its short form, which names the same file and holds only ANSI characters.
    std::int32_t r = run("ovOpenFileDialog", {"", "", "", "", dir, "", "", "O"}, [&](HWND d) {
        EXPECT_TRUE(is_newer_file_dialog(d));
        type_file_name(d, house);
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].first, "O");
    const std::string got = w[0].second;
    EXPECT_EQ(got.find('?'), std::string::npos) << got;
    wchar_t long_form[MAX_PATH * 2] = {};
    ASSERT_TRUE(GetLongPathNameW(wide_of(got).c_str(), long_form, MAX_PATH * 2)) << got << " names no file";
    EXPECT_EQ(lower(ansi_of(long_form)), lower(ansi_of(wdir + L"\\" + house))) << "the short form of the chosen file";
    EXPECT_NE(lower(got), lower(ansi_of(wdir + L"\\" + house)));

    // A name the code page holds comes back as it is.
    r = run("ovOpenFileDialog", {"", "", "", "", dir, "", "", "O"}, [&](HWND d) {
        type_file_name(d, cafe);
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"O", ovtest::full_path(dir) + "\\" + ansi_of(cafe)}}));

    // A new name in a save dialog has no short form yet: "False", and the reason; as after
    // Cancel, the current folder stays.
    const std::wstring before = current_folder();
    r = run("ovSaveFileDialog", {"", "", "", "", dir, "", "", "S"}, [&](HWND d) {
        type_file_name(d, L"\x043d\x043e\x0432\x044b\x0439.txt");
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(writes(), (Writes{{"LastError", "The path chosen has characters the system's code page cannot hold, "
                                              "and no short form without them"},
                                {"S", "False"}}));
    EXPECT_EQ(current_folder(), before);

    // A new name the code page holds, in a folder it does not: the folder's short form.
    r = run("ovSaveFileDialog", {"", "", "", "", ansi_of(wdir), "", "", "S"}, [&](HWND d) {
        type_file_name(d, cyrillic_dir + L"\\plain.txt");
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].first, "S");
    EXPECT_EQ(w[0].second.find('?'), std::string::npos) << w[0].second;
    const std::string saved = w[0].second;
    ASSERT_GT(saved.size(), 10u);
    EXPECT_EQ(saved.substr(saved.size() - 10), "\\plain.txt");
    wchar_t saved_folder[MAX_PATH * 2] = {};
    ASSERT_TRUE(GetLongPathNameW(wide_of(saved.substr(0, saved.size() - 10)).c_str(), saved_folder, MAX_PATH * 2));
    EXPECT_EQ(lower(ansi_of(saved_folder)), lower(ansi_of(cyrillic_dir)));
    // The chosen folder is made current by its own name, which the code page cannot hold.
    EXPECT_EQ(lstrcmpiW(current_folder().c_str(), cyrillic_dir.c_str()), 0);

    // Several files, one of them beyond the code page: every path comes back usable.
    r = run("ovOpenFileDialog", {"", "", "", "", dir, "", "ofAllowMultiSelect", "M"}, [&](HWND d) {
        type_file_name(d, L"\"" + house + L"\" \"" + cafe + L"\"");
        confirm(d);
    });
    EXPECT_EQ(r, 1);
    w = writes();
    ASSERT_EQ(w.size(), 2u);
    for (const auto& [name, value] : w) {
        EXPECT_EQ(value.find('?'), std::string::npos) << value;
        EXPECT_NE(GetFileAttributesA(value.c_str()), INVALID_FILE_ATTRIBUTES) << value << " names no file";
    }
}

struct OpenTag {};
struct SaveTag {};
struct ErrorTag {};

struct SeenFileDialog {
    DWORD flags = 0, flags_ex = 0, filter_index = 0, max_file = 0;
    HWND owner = nullptr;
    std::string initial, title, folder, ext;
    std::string filter;  // up to its double zero
    int calls = 0;
};

void see(SeenFileDialog& seen, const OPENFILENAMEA* ofn) {
    ++seen.calls;
    seen.flags = ofn->Flags;
    seen.flags_ex = ofn->FlagsEx;
    seen.filter_index = ofn->nFilterIndex;
    seen.max_file = ofn->nMaxFile;
    seen.owner = ofn->hwndOwner;
    seen.initial = ofn->lpstrFile;
    seen.title = ofn->lpstrTitle ? ofn->lpstrTitle : "<null>";
    seen.folder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "<null>";
    seen.ext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "<null>";
    seen.filter.clear();
    if (const char* p = ofn->lpstrFilter)
        while (*p) {
            seen.filter.append(p);
            seen.filter += '|';
            p += std::strlen(p) + 1;
        }
}

TEST_F(FileDialogs, EachClassicDialogTakesTheWordsItAccepts) {
    SeenFileDialog seen;
    DialogObjects none(m_.host().module(), true);
    ovtest::Recorder<OpenTag, BOOL(OPENFILENAMEA*)> open(m_.host().module(), "comdlg32.dll", "GetOpenFileNameA");
    ovtest::Recorder<SaveTag, BOOL(OPENFILENAMEA*)> save(m_.host().module(), "comdlg32.dll", "GetSaveFileNameA");
    ASSERT_TRUE(none.ok() && open.ok() && save.ok());
    // A dialog that cannot be shown: it answers "failed" while the publication is disabled.
    auto fail = [&](OPENFILENAMEA* ofn) {
        see(seen, ofn);
        EXPECT_FALSE(IsWindowEnabled(workform_));
        return FALSE;
    };
    open.answers(fail);
    save.answers(fail);
    const DWORD base = OFN_HIDEREADONLY | OFN_EXPLORER;
    const std::string all_words =
        "ofOverwritePrompt ofNoChangeDir ofNoValidate ofAllowMultiSelect ofPathMustExist ofFileMustExist "
        "ofCreatePrompt ofShareAware ofNoReadOnlyReturn ofNoTestFileCreate ofNoNetworkButton ofNoLongNames "
        "ofNoDereferenceLinks ofEnableIncludeNotify ofEnableSizing ofDontAddToRecent ofForceShowHidden";
    const DWORD shared = OFN_NOCHANGEDIR | OFN_NOVALIDATE | OFN_SHAREAWARE | OFN_NOREADONLYRETURN | OFN_NOTESTFILECREATE |
                         OFN_NONETWORKBUTTON | OFN_NOLONGNAMES | OFN_NODEREFERENCELINKS | OFN_DONTADDTORECENT |
                         OFN_FORCESHOWHIDDEN;
    const DWORD open_only = OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_CREATEPROMPT;
    struct Row {
        const char* action;
        std::string words;
        DWORD flags, flags_ex;
        bool save;
    } rows[] = {
        {"ovOpenFileDialog", "", base, 0, false},
        {"ovOpenFileDialog", "ofEnableSizing", base, 0, false},                       // not taken by this one
        {"ovOpenImageDialog", "ofEnableSizing", base | OFN_ENABLESIZING, 0, false},   // taken by this one
        {"ovOpenFileDialog", all_words, base | shared | open_only | OFN_ENABLEINCLUDENOTIFY, 0, false},
        {"ovSaveFileDialog", all_words, base | shared | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING, 0, true},
        {"ovOpenImageDialog", all_words, base | shared | open_only | OFN_ENABLESIZING, 0, false},
        {"ovSaveImageDialog", all_words, base | shared | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING, 0, true},
        {"ovSaveFileDialog", "ofOldStyleDialog;ofExNoPlacesBar", OFN_HIDEREADONLY, OFN_EX_NOPLACESBAR, true},
        {"ovOpenFileDialog", "OFALLOWMULTISELECT ofexnoplacesbar", base, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + row.words);
        seen = {};
        m_.clear();
        EXPECT_EQ(m_.run(row.action, {"start.txt", "txt", "T|*.t|U|*.u", "2", "C:\\", "Title", row.words, "R"}), 1);
        EXPECT_EQ(m_.writes(), (Writes{{"R", "False"}}));
        expect_host_restored();
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(save.count(), row.save ? 1u : 0u);
        EXPECT_EQ(open.count(), row.save ? 0u : 1u);
        open.clear();
        save.clear();
        // The explorer dialog comes with a hook of the module's own (for its sizing).
        EXPECT_EQ(seen.flags & ~static_cast<DWORD>(OFN_ENABLEHOOK), row.flags);
        EXPECT_EQ((seen.flags & OFN_ENABLEHOOK) != 0, (row.flags & OFN_EXPLORER) != 0);
        EXPECT_EQ(seen.flags_ex, row.flags_ex);
        EXPECT_EQ(seen.owner, workform_);
        EXPECT_EQ(seen.initial, "start.txt");
        EXPECT_EQ(seen.ext, "txt");
        EXPECT_EQ(seen.filter, "T|*.t|U|*.u|");
        EXPECT_EQ(seen.filter_index, 2u);
        EXPECT_EQ(seen.folder, "C:\\");
        EXPECT_EQ(seen.title, "Title");
    }
    // Empty texts leave the system's defaults, and a long initial name is cut to the buffer.
    seen = {};
    const std::string huge(3 << 20, 'n');
    EXPECT_EQ(m_.run("ovOpenFileDialog", {huge, "", "", "abc", "", "", "", "R"}), 1);
    EXPECT_EQ(seen.title, "<null>");
    EXPECT_EQ(seen.folder, "<null>");
    EXPECT_EQ(seen.ext, "<null>");
    EXPECT_EQ(seen.filter, "");
    EXPECT_EQ(seen.filter_index, 1u);
    EXPECT_EQ(seen.initial.size() + 1, seen.max_file);
    EXPECT_GE(seen.max_file, 300u * 192u) << "room for hundreds of long names";
    // Only a folder that exists is handed on; a device name, a missing folder or a text longer
    // than a path are none.
    const std::string dir = ovtest::scratch_dir();
    for (const std::string& folder : {std::string("CON"), std::string("NUL:"), std::string("LPT1"), dir + "\\missing",
                                      dir + "\\CON", std::string(5000, 'f'), std::string(MAX_PATH - 4, '\\') + "C:\\"}) {
        SCOPED_TRACE(folder.substr(0, 60));
        EXPECT_EQ(m_.run("ovSaveFileDialog", {"", "", "", "", folder, "", "", "R"}), 1);
        EXPECT_EQ(seen.folder, "<null>");
    }
    for (const std::string& folder : {dir, std::string("."), dir + "\\"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(m_.run("ovSaveFileDialog", {"", "", "", "", folder, "", "", "R"}), 1);
        EXPECT_EQ(seen.folder, folder);
    }
}

TEST_F(FileDialogs, ASelectionTooLargeForTheDialogIsSaidSo) {
    DialogObjects none(m_.host().module(), true);
    ovtest::Recorder<OpenTag, BOOL(OPENFILENAMEA*)> open(m_.host().module(), "comdlg32.dll", "GetOpenFileNameA", FALSE);
    ovtest::Recorder<ErrorTag, DWORD()> error(m_.host().module(), "comdlg32.dll", "CommDlgExtendedError",
                                               FNERR_BUFFERTOOSMALL);
    ASSERT_TRUE(none.ok() && open.ok() && error.ok());
    EXPECT_EQ(m_.run("ovOpenFileDialog", {"", "", "", "", "", "", "ofAllowMultiSelect", "R"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"LastError", "The files chosen are too many for the dialog to return"}, {"R", "False"}}));
    expect_host_restored();
}

TEST_F(FileDialogs, HostileTextsStillShowADialogThatCancels) {
    const std::string big(1 << 20, 'A');
    const std::vector<std::vector<std::string>> calls = {
        {big, big, big, "99999999999", big, big, big, "R"},
        {"%s%n%x", "%s", "%s|%n|%x", "-2147483648", "%s", "%s%n", "%s", "R"},
        {"|||", "\x01\x7f\xff", "|||,,,***", "-1", std::string(300, '\\'), "\t\r\n", "\"\"", "R"},
    };
    for (Shown shown : {Shown::Newer, Shown::Explorer}) {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(std::string(shown_name(shown)) + " " + std::to_string(i));
            for (const char* action : {"ovOpenFileDialog", "ovSaveImageDialog"}) {
                SCOPED_TRACE(action);
                ShownAs as(m_.host().module(), shown, "");
                std::vector<std::string> params = calls[i];
                params[6] += as.words;
                std::int32_t r = run(action, params, [&](HWND d) {
                    expect_dialog(d, shown);
                    ovtest::post_cancel(d);
                });
                EXPECT_EQ(r, 1);
                EXPECT_EQ(m_.var("R"), "False");
            }
        }
    }
    std::int32_t r = run("ovFontDialog", {big + "|" + big + "|" + big + "|" + big, "F"}, [&](HWND d) { ovtest::post_cancel(d); });
    EXPECT_EQ(r, 1);
    r = run("ovColorDialog", {big, big, "%s%n", "C"}, [&](HWND d) { ovtest::post_cancel(d); });
    EXPECT_EQ(r, 1);
    r = run("ovFolderDialog", {big, big, big, "D"}, [&](HWND d) { ovtest::post_cancel(d); });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(m_.var("D"), "False");
}

}  // namespace
