#include "actions/dialogs/dialog_options.h"

#include "frame/text.h"

namespace ov::dialogs {

std::uint32_t option_flags(std::string_view text, std::span<const OptionWord> words) {
    std::uint32_t flags = 0;
    for (const auto& w : words)
        if (text.find(w.word) != std::string_view::npos) flags |= w.flag;
    return flags;
}

std::uint32_t colour_dialog_flags(std::string_view words) {
    static constexpr OptionWord kWords[] = {
        {"cdFullOpen", kCcFullOpen},
        {"cdPreventFullOpen", kCcPreventFullOpen},
        {"cdSolidColor", kCcSolidColor},
        {"cdAnyColor", kCcAnyColor},
    };
    return kCcRgbInit | option_flags(words, kWords);
}

std::uint32_t read_custom_colour(std::string_view text) {
    // "$" makes the integer text rule read hexadecimal only: no sign, blank or prefix of
    // the text's own can follow it.
    std::string hex = "$";
    hex += text;
    auto v = read_int(hex);
    return v ? static_cast<std::uint32_t>(*v) : kUnsetColour;
}

std::string custom_colour_text(std::uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 28; shift >= 0; shift -= 4) {
        unsigned d = (value >> shift) & 15u;
        if (out.empty() && d == 0 && shift >= 24) continue;  // beyond six digits only when needed
        out += kDigits[d];
    }
    return out;
}

std::uint32_t folder_dialog_flags(std::string_view words) {
    static constexpr OptionWord kWords[] = {
        {"BIF_EDITBOX", kBifEditBox},
        {"BIF_NEWDIALOGSTYLE", kBifNewDialogStyle},
        {"BIF_UAHINT", kBifUaHint},
        {"BIF_NONEWFOLDERBUTTON", kBifNoNewFolderButton},
        {"BIF_BROWSEINCLUDEFILES", kBifBrowseIncludeFiles},
    };
    return kBifReturnOnlyFsDirs | option_flags(words, kWords);
}

namespace {
// Which dialogs accept a word: one bit per FileDialog.
constexpr unsigned kOpen = 1, kSave = 2, kOpenPicture = 4, kSavePicture = 8;
constexpr unsigned kAll = kOpen | kSave | kOpenPicture | kSavePicture;

struct FileWord {
    const char* word;
    std::uint32_t flag;  // the classic dialog's
    std::uint32_t fos;   // the newer dialog's; 0 where it has none
    unsigned dialogs;
};
constexpr FileWord kFileWords[] = {
    {"ofOverwritePrompt", kOfnOverwritePrompt, kFosOverwritePrompt, kSave | kSavePicture},
    {"ofNoChangeDir", kOfnNoChangeDir, kFosNoChangeDir, kAll},
    {"ofNoValidate", kOfnNoValidate, kFosNoValidate, kAll},
    {"ofAllowMultiSelect", kOfnAllowMultiSelect, kFosAllowMultiSelect, kOpen | kOpenPicture},
    {"ofPathMustExist", kOfnPathMustExist, kFosPathMustExist, kOpen | kOpenPicture},
    {"ofFileMustExist", kOfnFileMustExist, kFosFileMustExist, kOpen | kOpenPicture},
    {"ofCreatePrompt", kOfnCreatePrompt, kFosCreatePrompt, kOpen | kOpenPicture},
    {"ofShareAware", kOfnShareAware, kFosShareAware, kAll},
    {"ofNoReadOnlyReturn", kOfnNoReadOnlyReturn, kFosNoReadOnlyReturn, kAll},
    {"ofNoTestFileCreate", kOfnNoTestFileCreate, kFosNoTestFileCreate, kAll},
    // The newer dialog has no network button: browsing the network is part of its
    // navigation pane, which nothing hides.
    {"ofNoNetworkButton", kOfnNoNetworkButton, 0, kAll},
    // Short names are a mode of the classic dialog without the explorer look; the newer one
    // always shows long names.
    {"ofNoLongNames", kOfnNoLongNames, 0, kAll},
    {"ofNoDereferenceLinks", kOfnNoDereferenceLinks, kFosNoDereferenceLinks, kAll},
    // The newer dialog asks no one whether to list an item, and the module would list every
    // item anyway: every item is listed.
    {"ofEnableIncludeNotify", kOfnEnableIncludeNotify, 0, kOpen},
    // The newer dialog can always be resized.
    {"ofEnableSizing", kOfnEnableSizing, 0, kSave | kOpenPicture | kSavePicture},
    {"ofDontAddToRecent", kOfnDontAddToRecent, kFosDontAddToRecent, kAll},
    {"ofForceShowHidden", kOfnForceShowHidden, kFosForceShowHidden, kAll},
};
// "ofExNoPlacesBar": the places bar's standard places are the pinned places of the newer
// dialog's navigation pane.
constexpr const char* kNoPlacesBar = "ofExNoPlacesBar";

unsigned dialog_bit(FileDialog d) {
    switch (d) {
        case FileDialog::Open: return kOpen;
        case FileDialog::Save: return kSave;
        case FileDialog::OpenPicture: return kOpenPicture;
        case FileDialog::SavePicture: return kSavePicture;
    }
    return 0;
}
}  // namespace

FileDialogFlags file_dialog_flags(std::string_view words, FileDialog dialog) {
    FileDialogFlags out;
    out.flags = kOfnHideReadOnly;
    unsigned bit = dialog_bit(dialog);
    for (const auto& w : kFileWords)
        if ((w.dialogs & bit) && words.find(w.word) != std::string_view::npos) out.flags |= w.flag;
    if (!wants_classic_dialog(words)) out.flags |= kOfnExplorer;
    if (words.find(kNoPlacesBar) != std::string_view::npos) out.flags_ex |= kOfnExNoPlacesBar;
    return out;
}

std::uint32_t item_dialog_options(std::string_view words, FileDialog dialog) {
    // OFN_HIDEREADONLY, which the classic dialog always gets, has nothing to hide here: the
    // newer dialog has no read-only check box.
    std::uint32_t options = kFosForceFileSystem;
    unsigned bit = dialog_bit(dialog);
    for (const auto& w : kFileWords)
        if ((w.dialogs & bit) && words.find(w.word) != std::string_view::npos) options |= w.fos;
    if (words.find(kNoPlacesBar) != std::string_view::npos) options |= kFosHidePinnedPlaces;
    return options;
}

bool wants_classic_dialog(std::string_view words) { return words.find("ofOldStyleDialog") != std::string_view::npos; }

Point dialog_origin(std::int32_t monitor_left, std::int32_t monitor_top, std::int32_t monitor_width,
                    std::int32_t monitor_height, std::int32_t width, std::int32_t height) {
    // In 64 bits: a hostile window size must not wrap the sums.
    auto along = [](std::int64_t start, std::int64_t room, std::int64_t size, std::int64_t part) {
        std::int64_t v = start + (room - size) / part;
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        return static_cast<std::int32_t>(v);
    };
    return {along(monitor_left, monitor_width, width, 2), along(monitor_top, monitor_height, height, 3)};
}

}  // namespace ov::dialogs
