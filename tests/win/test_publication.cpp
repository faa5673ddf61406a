// The publication's window and taskbar button (ovHidePublication, ovShowPublication,
// ovHideFromTaskbar, ovShowOnTaskbar) on the stand-in host's real TWorkform and TApplication
// windows, and the program that started the publication (ovPublicationParent), with this
// program as the parent of a second copy of itself, and with a parent that has ended.
// OV_TEST_USES_DESKTOP (shows, hides and restores top-level windows)
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "import_patch.h"
#include "ovtest.h"
#include "recorder.h"

#include <tlhelp32.h>

namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

using ovtest::own_exe;

// ---- the roles a copy of this program plays for the parent tests ----------------------------

int g_role_failures = 0;
void role_expect(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "role check failed: %s\n", what.c_str());
    ++g_role_failures;
}

// What ovPublicationParent writes in this process.
Writes parent_answer(ovtest::Loaded& m) {
    m.clear();
    role_expect(m.run("ovPublicationParent", {"C", "P", "S"}) == 1, "answers 1");
    return m.writes();
}

// GetProcAddress as the module sees it, without QueryFullProcessImageNameA: a Windows
// before Vista.
ovtest::ImportPatch* g_get_proc = nullptr;
FARPROC WINAPI get_proc_without_query(HMODULE module, LPCSTR name) {
    if (reinterpret_cast<std::uintptr_t>(name) > 0xFFFF && std::string(name) == "QueryFullProcessImageNameA") {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return g_get_proc->original<FARPROC(WINAPI*)(HMODULE, LPCSTR)>()(module, name);
}

// Started by the parent test: its parent is the other copy of this program, alive.
int role_child(const std::string& parent_exe) {
    ovtest::Loaded m;
    Writes w = parent_answer(m);
    role_expect(w == (Writes{{"C", "True"}, {"P", parent_exe}, {"S", "True"}}),
                "parent confirmed, its path " + parent_exe + ", got " + (w.size() > 1 ? w[1].second : "?"));
    {
        ovtest::ImportPatch patch(m.host().module(), "kernel32.dll", "GetProcAddress",
                                  reinterpret_cast<void*>(&get_proc_without_query));
        g_get_proc = &patch;
        role_expect(patch.ok(), "GetProcAddress patched");
        w = parent_answer(m);
        role_expect(w == (Writes{{"C", "True"}, {"P", parent_exe}, {"S", "True"}}),
                    "the same through PSAPI, got " + (w.size() > 1 ? w[1].second : "?"));
        g_get_proc = nullptr;
    }
    {
        // The parent is opened for query and reading, without inheritance, and its handle is
        // closed before the snapshot's, both before the answer is written.
        struct OpenTag {};
        struct SnapTag {};
        struct CloseTag {};
        ovtest::Recorder<OpenTag, HANDLE(DWORD, BOOL, DWORD)> opens(m.host().module(), "kernel32.dll", "OpenProcess");
        ovtest::Recorder<SnapTag, HANDLE(DWORD, DWORD)> snaps(m.host().module(), "kernel32.dll",
                                                              "CreateToolhelp32Snapshot");
        ovtest::Recorder<CloseTag, BOOL(HANDLE)> closes(m.host().module(), "kernel32.dll", "CloseHandle");
        role_expect(opens.ok() && snaps.ok() && closes.ok(), "OpenProcess, the snapshot and CloseHandle recorded");
        std::vector<HANDLE> opened, snapped, closed_when_written;
        opens.answers([&](DWORD access, BOOL inherit, DWORD id) {
            HANDLE h = opens.original()(access, inherit, id);
            opened.push_back(h);
            return h;
        });
        snaps.answers([&](DWORD flags, DWORD id) {
            HANDLE h = snaps.original()(flags, id);
            snapped.push_back(h);
            return h;
        });
        closes.passes_through();
        w = parent_answer(m);
        role_expect(w == (Writes{{"C", "True"}, {"P", parent_exe}, {"S", "True"}}), "the same answer recorded");
        role_expect(opens.count() == 1 && std::get<0>(opens.call(0)) == 0x410u && !std::get<1>(opens.call(0)),
                    "one OpenProcess with 0x410, not inheritable");
        role_expect(snaps.count() == 1 && std::get<0>(snaps.call(0)) == TH32CS_SNAPPROCESS, "one process snapshot");
        role_expect(opened.size() == 1 && snapped.size() == 1 && closes.count() == 2 &&
                        std::get<0>(closes.call(0)) == opened[0] && std::get<0>(closes.call(1)) == snapped[0],
                    "the parent's handle closed, then the snapshot's");
    }
    {
        // The recorded parent number now belongs to a process created later than this one (or
        // at the same moment): not confirmed, but its path is still given.
        struct TimesTag {};
        ovtest::Recorder<TimesTag, BOOL(HANDLE, LPFILETIME, LPFILETIME, LPFILETIME, LPFILETIME)> times(
            m.host().module(), "kernel32.dll", "GetProcessTimes");
        role_expect(times.ok(), "GetProcessTimes recorded");
        for (int later : {1, 0}) {
            FILETIME mine{};
            times.answers([&](HANDLE h, LPFILETIME created, LPFILETIME exited, LPFILETIME kernel, LPFILETIME user) {
                BOOL ok = times.original()(h, created, exited, kernel, user);
                if (h == GetCurrentProcess()) {
                    mine = *created;
                } else {
                    ULARGE_INTEGER t{};
                    t.LowPart = mine.dwLowDateTime;
                    t.HighPart = mine.dwHighDateTime;
                    t.QuadPart += later ? 10000000ull : 0;  // a second later, or the same time
                    created->dwLowDateTime = t.LowPart;
                    created->dwHighDateTime = t.HighPart;
                }
                return ok;
            });
            w = parent_answer(m);
            role_expect(w == (Writes{{"C", "False"}, {"P", parent_exe}, {"S", "True"}}),
                        std::string(later ? "a younger" : "a same-time") + " parent not confirmed, its path given");
        }
    }
    return g_role_failures ? 1 : 0;
}

PROCESS_INFORMATION start_copy(const char* role) {
    SetEnvironmentVariableA("OV_PARENT_ROLE", role);
    std::string cmd = "\"";
    cmd += own_exe();
    cmd += '"';
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) pi = {};
    SetEnvironmentVariableA("OV_PARENT_ROLE", nullptr);
    return pi;
}

// Starts the orphan and ends at once, answering the orphan's process number.
int role_launcher() {
    PROCESS_INFORMATION pi = start_copy("orphan");
    if (!pi.hProcess) return 0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(pi.dwProcessId);
}

// Waits until the test says its parent (the launcher) is gone, then asks for it.
int role_orphan() {
    char name[128] = {};
    GetEnvironmentVariableA("OV_PARENT_EVENT", name, sizeof name);
    HANDLE gone = OpenEventA(SYNCHRONIZE, FALSE, name);
    role_expect(gone != nullptr, "the test's event");
    if (!gone || WaitForSingleObject(gone, 30000) != WAIT_OBJECT_0) return 2;
    CloseHandle(gone);
    ovtest::Loaded m;
    Writes w = parent_answer(m);
    // The launcher's process number is not given to a new process at once (Wine, like
    // Windows, holds freed numbers back). Wine still opens the ended process by its number
    // and reports its times: the module must see that it has ended.
    role_expect(w == (Writes{{"C", "False"}, {"P", ""}, {"S", "True"}}),
                "no parent confirmed and no path, got " + (w.size() > 1 ? w[0].second + " " + w[1].second : "?"));
    return g_role_failures ? 1 : 0;
}

// Shows windows of the host's two classes with the given title until the test is done.
int role_windows() {
    char title[256] = {}, id[32] = {};
    GetEnvironmentVariableA("OV_WINDOWS_TITLE", title, sizeof title);
    GetEnvironmentVariableA("OV_WINDOWS_ID", id, sizeof id);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, (std::string("ovtest_windows_ready_") + id).c_str());
    HANDLE done = OpenEventA(SYNCHRONIZE, FALSE, (std::string("ovtest_windows_done_") + id).c_str());
    if (!ready || !done) return 2;
    for (const char* cls : {"TApplication", "TWorkform"}) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = cls;
        RegisterClassA(&wc);
        HWND w = CreateWindowExA(0, cls, title, WS_OVERLAPPEDWINDOW, 60, 60, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ShowWindow(w, SW_SHOWNOACTIVATE);
    }
    SetEvent(ready);
    // Answer the messages other programs send to these windows until the test is done.
    while (MsgWaitForMultipleObjects(1, &done, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    return 0;
}

const int g_role = [] {
    char role[32] = {};
    if (!GetEnvironmentVariableA("OV_PARENT_ROLE", role, sizeof role)) return 0;
    SetEnvironmentVariableA("OV_PARENT_ROLE", nullptr);
    std::string r = role;
    char parent[MAX_PATH] = {};
    GetEnvironmentVariableA("OV_PARENT_EXE", parent, sizeof parent);
    int code = r == "child" ? role_child(parent) : r == "launcher" ? role_launcher() : r == "orphan" ? role_orphan()
               : r == "windows"  ? role_windows()
                                 : 9;
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(code));
}();

// ---- parent tests ------------------------------------------------------------------------------

DWORD wait_exit(HANDLE process, DWORD ms) {
    if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return 0xFFFFFFFFu;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

TEST(PublicationParent, ThePathOfTheProgramThatStartedThePublication) {
    ovtest::Watchdog watchdog(120);
    SetEnvironmentVariableA("OV_PARENT_EXE", own_exe().c_str());
    PROCESS_INFORMATION pi = start_copy("child");
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_EQ(wait_exit(pi.hProcess, 60000), 0u) << "the child's checks (its messages are above)";
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(PublicationParent, AParentThatHasEndedIsNotConfirmed) {
    ovtest::Watchdog watchdog(120);
    const std::string name = "ovtest_parent_gone_" + std::to_string(GetCurrentProcessId());
    HANDLE gone = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(gone, nullptr);
    SetEnvironmentVariableA("OV_PARENT_EVENT", name.c_str());
    PROCESS_INFORMATION launcher = start_copy("launcher");
    ASSERT_NE(launcher.hProcess, nullptr);
    DWORD orphan_id = wait_exit(launcher.hProcess, 60000);
    CloseHandle(launcher.hThread);
    CloseHandle(launcher.hProcess);  // the last handle: the launcher's process is gone
    ASSERT_NE(orphan_id, 0u);
    ASSERT_NE(orphan_id, 0xFFFFFFFFu);
    HANDLE orphan = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, orphan_id);
    ASSERT_NE(orphan, nullptr);
    SetEvent(gone);
    EXPECT_EQ(wait_exit(orphan, 60000), 0u) << "the orphan's checks (its messages are above)";
    CloseHandle(orphan);
    CloseHandle(gone);
}

struct SnapshotTag {};

TEST(PublicationParent, NoProcessSnapshotIsTheOnlyFailure) {
    ovtest::Loaded m;
    ovtest::Recorder<SnapshotTag, HANDLE(DWORD, DWORD)> snapshot(m.host().module(), "kernel32.dll",
                                                                 "CreateToolhelp32Snapshot", INVALID_HANDLE_VALUE);
    ASSERT_TRUE(snapshot.ok());
    const std::pair<DWORD, std::string> rows[] = {
        {ERROR_ACCESS_DENIED, ovtest::system_text(ERROR_ACCESS_DENIED)},
        {0, "The system reported the failure without an error code"},  // never the success text
    };
    for (const auto& [code, text] : rows) {
        SCOPED_TRACE(code);
        snapshot.returns(INVALID_HANDLE_VALUE, code);
        m.clear();
        EXPECT_EQ(m.run("ovPublicationParent", {"C", "P", "S"}), 0);
        EXPECT_EQ(m.writes(), (Writes{{"LastError", text}, {"S", "False"}}));
    }
    EXPECT_EQ(std::get<0>(snapshot.call(0)), static_cast<DWORD>(2)) << "TH32CS_SNAPPROCESS";
}

// ---- windows -----------------------------------------------------------------------------------

class PublicationWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // A title of this program's own: other programs' windows are none of its business.
        title_ = "Publication " + std::to_string(GetCurrentProcessId());
        m_.host().set("PubTitle", title_);
        m_.host().create_windows();
        form_ = m_.host().workform();
        app_ = m_.host().application();
        ASSERT_NE(form_, nullptr);
        ASSERT_NE(app_, nullptr);
        form_ex_ = GetWindowLongA(form_, GWL_EXSTYLE);
        app_ex_ = GetWindowLongA(app_, GWL_EXSTYLE);
        m_.clear();
    }
    void TearDown() override {
        // The actions change visibility only, never the extended styles.
        EXPECT_EQ(GetWindowLongA(form_, GWL_EXSTYLE), form_ex_);
        EXPECT_EQ(GetWindowLongA(app_, GWL_EXSTYLE), app_ex_);
    }
    void run(const char* action) {
        m_.clear();
        EXPECT_EQ(m_.run(action, {}), 1) << action;
        // Nothing is written; the title is read each time.
        EXPECT_TRUE(m_.writes().empty()) << action;
        EXPECT_EQ(m_.host().events_of(nbhost::Event::GetVar).size(), 1u) << action;
    }
    ovtest::Watchdog watchdog_{120};
    ovtest::Loaded m_;
    std::string title_;
    HWND form_ = nullptr, app_ = nullptr;
    LONG form_ex_ = 0, app_ex_ = 0;
};

TEST_F(PublicationWindows, HiddenAndShownAgainRestoredFromMinimised) {
    ASSERT_TRUE(IsWindowVisible(form_));
    ASSERT_TRUE(IsWindowVisible(app_));
    run("ovHidePublication");
    EXPECT_FALSE(IsWindowVisible(form_));
    EXPECT_FALSE(IsWindowVisible(app_));
    run("ovShowPublication");
    EXPECT_TRUE(IsWindowVisible(form_));
    EXPECT_TRUE(IsWindowVisible(app_));

    ShowWindow(form_, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(form_));
    run("ovShowPublication");
    EXPECT_FALSE(IsIconic(form_)) << "restored, not merely shown";
    EXPECT_TRUE(IsWindowVisible(form_));
}

TEST_F(PublicationWindows, TheTaskbarButtonGoesAndComesBackWhileTheFormStays) {
    for (bool form_visible : {true, false}) {
        SCOPED_TRACE(form_visible ? "form shown" : "form hidden");
        ShowWindow(form_, form_visible ? SW_SHOW : SW_HIDE);
        run("ovHideFromTaskbar");
        EXPECT_FALSE(IsWindowVisible(app_));
        EXPECT_EQ(IsWindowVisible(form_) != FALSE, form_visible);
        run("ovShowOnTaskbar");
        EXPECT_TRUE(IsWindowVisible(app_));
        EXPECT_EQ(IsWindowVisible(form_) != FALSE, form_visible);
    }
}

TEST_F(PublicationWindows, WindowsWhoseTitleDiffersAreNotFound) {
    // The host's variable and the windows' captions no longer agree.
    SetWindowTextA(form_, "Another caption");
    SetWindowTextA(app_, "Another caption");
    for (const char* action : {"ovHidePublication", "ovHideFromTaskbar"}) {
        run(action);
        EXPECT_TRUE(IsWindowVisible(form_)) << action;
        EXPECT_TRUE(IsWindowVisible(app_)) << action;
    }
}

struct ShowTag {};
struct FindTag {};

struct ShowRow {
    const char* action;
    std::vector<std::pair<const char*, int>> shows;  // the window's class (or none), the command
};

// What each action asks of the system, in order: the window of each class by the title, and
// ShowWindow on what was found, found or not.
TEST_F(PublicationWindows, EachActionShowsWhatItFindsInItsOrder) {
    ovtest::Recorder<ShowTag, BOOL(HWND, int)> shows(m_.host().module(), "user32.dll", "ShowWindow");
    ovtest::Recorder<FindTag, HWND(LPCSTR, LPCSTR)> finds(m_.host().module(), "user32.dll", "FindWindowA");
    ASSERT_TRUE(shows.ok());
    ASSERT_TRUE(finds.ok());
    shows.passes_through();
    std::vector<std::pair<std::string, std::string>> looked_for;
    finds.answers([&](LPCSTR cls, LPCSTR title) {
        looked_for.emplace_back(cls ? cls : "(null)", title ? title : "(null)");
        return finds.original()(cls, title);
    });
    const ShowRow rows[] = {
        {"ovHidePublication", {{"TWorkform", SW_HIDE}, {"TApplication", SW_HIDE}}},
        {"ovShowPublication", {{"TWorkform", SW_RESTORE}, {"TApplication", SW_RESTORE}}},
        {"ovHideFromTaskbar", {{"TApplication", SW_HIDE}}},
        {"ovShowOnTaskbar", {{"TApplication", SW_RESTORE}}},
    };
    for (bool present : {true, false}) {
        // Without a window of that title nothing is found, and ShowWindow gets the null window.
        SetWindowTextA(form_, present ? title_.c_str() : "Another caption");
        SetWindowTextA(app_, present ? title_.c_str() : "Another caption");
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.action) + (present ? " present" : " absent"));
            const std::size_t first_show = shows.count();
            looked_for.clear();
            run(row.action);
            ASSERT_EQ(shows.count() - first_show, row.shows.size());
            ASSERT_EQ(looked_for.size(), row.shows.size());
            for (std::size_t i = 0; i < row.shows.size(); ++i) {
                const auto [cls, command] = row.shows[i];
                EXPECT_EQ(looked_for[i], (std::pair<std::string, std::string>{cls, title_}));
                const HWND expected = !present ? nullptr : std::string(cls) == "TWorkform" ? form_ : app_;
                EXPECT_EQ(std::get<0>(shows.call(first_show + i)), expected) << cls;
                EXPECT_EQ(std::get<1>(shows.call(first_show + i)), command) << cls;
            }
        }
    }
}

TEST_F(PublicationWindows, AnotherProgramsWindowsOfTheSameTitleAreLeftAlone) {
    // A second publication of the same title runs in another process, its windows created
    // last (on top): they are not this publication's.
    const std::string id = std::to_string(GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ("ovtest_windows_ready_" + id).c_str());
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, ("ovtest_windows_done_" + id).c_str());
    SetEnvironmentVariableA("OV_WINDOWS_TITLE", title_.c_str());
    SetEnvironmentVariableA("OV_WINDOWS_ID", id.c_str());
    PROCESS_INFORMATION other = start_copy("windows");
    ASSERT_NE(other.hProcess, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
    std::vector<HWND> theirs;
    for (const char* cls : {"TWorkform", "TApplication"}) {
        HWND w = FindWindowA(cls, title_.c_str());
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        ASSERT_EQ(pid, other.dwProcessId) << cls << ": the other program's is found first";
        theirs.push_back(w);
    }
    run("ovHidePublication");
    EXPECT_FALSE(IsWindowVisible(form_));
    EXPECT_FALSE(IsWindowVisible(app_));
    for (HWND w : theirs) EXPECT_TRUE(IsWindowVisible(w));
    run("ovShowPublication");
    EXPECT_TRUE(IsWindowVisible(form_));
    EXPECT_TRUE(IsWindowVisible(app_));
    SetEvent(done);
    EXPECT_EQ(wait_exit(other.hProcess, 30000), 0u);
    CloseHandle(other.hThread);
    CloseHandle(other.hProcess);
    CloseHandle(ready);
    CloseHandle(done);
}

}  // namespace
