// Shell links: a shortcut file made for a file or folder, and a shortcut file read back field
// by field, through the system's shell link object (COM, initialised by the host).
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

#include "actions/system/shell_texts.h"
#include "frame/call.h"
#include "frame/paths.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "frame/text.h"
#include "support/automation_win.h"
#include "support/com_owners_win.h"

namespace ov {

namespace {

// The reason for a failed call of the link object: the system's text for the result, or
// the result's code when the system has no text for it.
std::string link_failure(HRESULT hr) {
    // A system error wrapped in a result (a file that cannot be written) reads as that error.
    const std::uint32_t code = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<std::uint32_t>(hr);
    return failure_reason(code, MsgShellLinkFailed, static_cast<std::uint32_t>(hr));
}

std::string layout_key_name(unsigned virtual_key) {
    UINT scan = MapVirtualKeyA(virtual_key, 0);
    if (scan == 0) return std::string();
    char name[256] = {};
    int n = GetKeyNameTextA(static_cast<LONG>(scan << 16), name, sizeof name);
    return std::string(name, static_cast<std::size_t>(n > 0 ? n : 0)).c_str();  // up to its first NUL
}

// What a shortcut file holds.
struct TShortcutInfo {
    WORD hot_key;
    std::string hot_key_text;
    int icon_index;
    int show_command;
    std::string show_command_text;
    char target[MAX_PATH + 1];
    char icon_file[MAX_PATH + 1];
    char arguments[MAX_PATH + 1];
    char description[MAX_PATH + 1];
    char working_directory[MAX_PATH + 1];
};

// Reads the shortcut at `path` into `info` (zero-filled by the caller); the failed step's
// result otherwise.
HRESULT read_shortcut(const char* path, TShortcutInfo& info) {
    com_ptr<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void());
    if (FAILED(hr)) return hr;
    com_ptr<IPersistFile> file;
    hr = link->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(hr)) return hr;
    // A file that is not a shell link fails to load; reading on would report the fields of
    // an empty link as if they were the file's.
    hr = file->Load(to_bstr(path).get(), STGM_READ);
    if (FAILED(hr)) return hr;
    link->GetHotkey(&info.hot_key);
    link->GetShowCmd(&info.show_command);
    link->GetArguments(info.arguments, MAX_PATH);
    link->GetDescription(info.description, MAX_PATH);
    WIN32_FIND_DATAA found{};
    link->GetPath(info.target, MAX_PATH, &found, SLGP_UNCPRIORITY);
    link->GetWorkingDirectory(info.working_directory, MAX_PATH);
    link->GetIconLocation(info.icon_file, MAX_PATH, &info.icon_index);
    info.hot_key_text = hot_key_text(info.hot_key, layout_key_name);
    info.show_command_text = show_command_text(info.show_command);
    return S_OK;
}

}  // namespace

bool ovAddShortcut(Call& c) {
    const char* folder = c.c_str(0);
    const char* target = c.c_str(1);
    if (!directory_exists(folder) || !(file_exists(target) || directory_exists(target))) return c.fail_invalid();

    com_ptr<IUnknown> object;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                  object.put_void());
    if (FAILED(hr)) return c.fail(link_failure(hr));
    com_ptr<IShellLinkA> link;
    hr = object->QueryInterface(IID_IShellLinkA, link.put_void());
    if (FAILED(hr)) return c.fail(link_failure(hr));
    com_ptr<IPersistFile> file;
    hr = object->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(hr)) return c.fail(link_failure(hr));

    // A field the link refuses would leave a shortcut that points elsewhere than asked.
    const std::string working_directory(folder_part(target));
    if (FAILED(hr = link->SetArguments(c.c_str(2))) || FAILED(hr = link->SetDescription(c.c_str(4))) ||
        FAILED(hr = link->SetShowCmd(SW_SHOWNORMAL)) || FAILED(hr = link->SetPath(target)) ||
        FAILED(hr = link->SetWorkingDirectory(working_directory.c_str())))
        return c.fail(link_failure(hr));

    const std::string name = shortcut_file_name(folder, c.arg(3));
    // An earlier shortcut of that name is replaced only by a link saved whole beside it: a
    // save that fails, even half-way, leaves it as it was. The file existing afterwards
    // proves nothing on its own.
    sys::ReplacementFile saved;
    if (!saved.reserve(name.c_str())) return c.fail_last_error();
    hr = file->Save(to_bstr(saved.name()).get(), FALSE);
    if (FAILED(hr)) return c.fail(link_failure(hr));
    if (!file_exists(saved.name().c_str())) return c.fail_last_error();
    if (!saved.commit()) return c.fail_last_error();
    c.set(5, "True");
    return true;
}

bool ovGetShortcut(Call& c) {
    if (!file_exists(c.c_str(0))) return c.fail_invalid();
    TShortcutInfo info{};
    HRESULT hr = read_shortcut(c.c_str(0), info);
    if (FAILED(hr)) return c.fail(link_failure(hr));
    c.set_indexed(1, 0, info.target);
    c.set_indexed(1, 1, info.arguments);
    c.set_indexed(1, 2, info.working_directory);
    c.set_indexed(1, 3, info.description);
    c.set_indexed(1, 4, info.icon_file);
    c.set_indexed(1, 5, decimal(info.icon_index));
    c.set_indexed(1, 6, info.show_command_text);
    c.set_indexed(1, 7, info.hot_key_text);
    return true;
}

}  // namespace ov
