// Power, session and display actions through the real exports. Nothing here may end the
// session, switch the machine off or put it to sleep, or switch the display off: the module's
// import of ExitWindowsEx, and powrprof's functions in the answers of its run-time look-up
// (the module loads powrprof at its first use), are replaced by recorders before any action
// runs, and the display's power message only ever reaches a window of the test's own or a
// recorder.
// OV_TEST_USES_DESKTOP (the display actions activate windows)
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ovtest.h"
#include "recorder.h"

using ovtest::Loaded;
using ovtest::Recorder;

namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

// The order of the system calls an action makes, across all recorders and fakes.
std::vector<std::string> g_log;

// --- powrprof, answered by the test ----------------------------------------------------------

constexpr DWORD kFakeError = 0x20001234u;

// Shared state behind the powrprof fakes below. It is global because the fakes are plain functions
// with no access to the fixture. Power::SetUp resets it, so a test may change an answer and leave
// it changed. Within one test, though, a change carries over to the next row of a loop unless the
// loop sets it again.
struct PowerFakes {
    BOOLEAN shutdown_allowed = TRUE, suspend_allowed = TRUE, hibernate_allowed = TRUE;
    BOOLEAN suspend_result = TRUE;
    DWORD error = kFakeError;  // the last error every fake leaves
    std::vector<std::vector<int>> suspend_args;
} g_power;

// Like the other fakes, it leaves g_power.error as the thread's last error even when the answer is
// TRUE. An action that judged success by the error code instead of the returned value would then
// write LastError and fail the checks on its writes.
BOOLEAN WINAPI fake_shutdown_allowed() {
    g_log.push_back("IsPwrShutdownAllowed");
    SetLastError(g_power.error);
    return g_power.shutdown_allowed;
}
BOOLEAN WINAPI fake_suspend_allowed() {
    g_log.push_back("IsPwrSuspendAllowed");
    SetLastError(g_power.error);
    return g_power.suspend_allowed;
}
BOOLEAN WINAPI fake_hibernate_allowed() {
    g_log.push_back("IsPwrHibernateAllowed");
    SetLastError(g_power.error);
    return g_power.hibernate_allowed;
}
BOOLEAN WINAPI fake_set_suspend_state(BOOLEAN hibernate, BOOLEAN force, BOOLEAN wake) {
    g_log.push_back("SetSuspendState");
    // The BOOLEANs widen to int, so a hibernate request is recorded as {1, 0, 0} and can be
    // compared with a plain list. One entry is added per call, so comparing the whole vector also
    // proves how often the function was called.
    g_power.suspend_args.push_back({hibernate, force, wake});
    SetLastError(g_power.error);
    return g_power.suspend_result;
}

// Empty types that keep the Recorder instantiations apart. The three powrprof queries all have the
// signature BOOLEAN(), so without a tag of their own they would be one and the same type.
struct ExitTag {};
struct ShutdownAllowedTag {};
struct SuspendAllowedTag {};
struct HibernateAllowedTag {};
struct SuspendTag {};
struct OpenTokenTag {};
struct LookupTag {};
struct AdjustTag {};
struct CloseTag {};
struct VersionTag {};
struct StateTag {};
struct SendTag {};
struct ActiveTag {};

using ExitRecorder = Recorder<ExitTag, BOOL(UINT, DWORD)>;
using AdjustRecorder = Recorder<AdjustTag, BOOL(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD)>;
using OpenTokenRecorder = Recorder<OpenTokenTag, BOOL(HANDLE, DWORD, PHANDLE)>;
using LookupRecorder = Recorder<LookupTag, BOOL(LPCSTR, LPCSTR, PLUID)>;
using CloseRecorder = Recorder<CloseTag, BOOL(HANDLE)>;

// Every test of the power and session actions runs with ExitWindowsEx and powrprof's
// functions replaced (the fakes' own log proves each call reached them); the privilege step is
// real unless a test says otherwise (it only enables a privilege in this process's own token).
class Power : public ::testing::Test {
protected:
    // Must stay the first member: the recorders below take their module from it in their
    // initialisers, and members are built in declaration order and destroyed in reverse.
    Loaded m;
    ExitRecorder exit_{m.host().module(), "user32.dll", "ExitWindowsEx", TRUE};
    Recorder<ShutdownAllowedTag, BOOLEAN()> shutdown_allowed_{m.host().module(), "powrprof.dll", "IsPwrShutdownAllowed"};
    Recorder<SuspendAllowedTag, BOOLEAN()> suspend_allowed_{m.host().module(), "powrprof.dll", "IsPwrSuspendAllowed"};
    Recorder<HibernateAllowedTag, BOOLEAN()> hibernate_allowed_{m.host().module(), "powrprof.dll",
                                                                "IsPwrHibernateAllowed"};
    Recorder<SuspendTag, BOOLEAN(BOOLEAN, BOOLEAN, BOOLEAN)> suspend_{m.host().module(), "powrprof.dll",
                                                                      "SetSuspendState"};
    AdjustRecorder adjust_{m.host().module(), "advapi32.dll", "AdjustTokenPrivileges"};

    void SetUp() override {
        // Without these the real functions would run: stop here.
        ASSERT_TRUE(exit_.ok()) << "ExitWindowsEx is not replaced";
        // GoogleTest does not run a test's body after a fatal failure in SetUp, so a failed ASSERT
        // here keeps every action from running. Keep these checks as ASSERT; EXPECT would let the
        // body go on to the real function.
        ASSERT_TRUE(suspend_.ok()) << "SetSuspendState is not replaced";
        ASSERT_TRUE(shutdown_allowed_.ok());
        ASSERT_TRUE(suspend_allowed_.ok());
        ASSERT_TRUE(hibernate_allowed_.ok());
        ASSERT_TRUE(adjust_.ok());
        // The log and the fakes' answers are globals that outlive a test, so what an earlier test
        // left has to go before this one starts.
        g_log.clear();
        g_power = PowerFakes{};
        shutdown_allowed_.answers(&fake_shutdown_allowed);
        suspend_allowed_.answers(&fake_suspend_allowed);
        hibernate_allowed_.answers(&fake_hibernate_allowed);
        suspend_.answers(&fake_set_suspend_state);
        // The default answer is success with a last error of 0. Tests that need a refusal install
        // another answer over it.
        exit_.answers([](UINT, DWORD) -> BOOL {
            g_log.push_back("ExitWindowsEx");
            SetLastError(0);
            return TRUE;
        });
        // Logs the call and then lets the real adjustment run. The log entry comes first because
        // the outcome is also carried by the thread's last error, and an allocation after the real
        // call could change that code before the module reads it.
        adjust_.answers([this](HANDLE t, BOOL all, PTOKEN_PRIVILEGES s, DWORD n, PTOKEN_PRIVILEGES p, PDWORD r) -> BOOL {
            g_log.push_back("AdjustTokenPrivileges");
            return adjust_.original()(t, all, s, n, p, r);
        });
    }

    // Runs a power or session action with its result variable R: the suspending actions take
    // no option before it.
    std::int32_t run_into_r(const char* action) {
        // ovSuspend gets {"R"}, while ovReboot gets {"", "R"}, where the empty option selects the
        // plain variant. With the wrong count, the name R would land in the option's place.
        const bool suspend = std::strcmp(action, "ovSuspend") == 0 || std::strcmp(action, "ovHibernate") == 0;
        return suspend ? m.run(action, {"R"}) : m.run(action, {"", "R"});
    }
};

// One expected call. The flags are the action's own value combined with the option's: EWX_FORCE
// adds 0x04 and EWX_FORCEIFHUNG adds 0x10, so ovPowerOff gives 0x08 | 0x04 = 0x0C and ovRestart
// gives 0x42 | 0x10 = 0x52.
struct FlagsRow {
    const char* action;
    const char* option;
    UINT flags;
};

// ExitWindowsEx's flags for every action and option; the reason is always 0.
const FlagsRow kFlags[] = {
    {"ovLogOff", "", 0x00},           {"ovLogOff", "EWX_FORCE", 0x04},   {"ovLogOff", "EWX_FORCEIFHUNG", 0x10},
    {"ovPowerOff", "", 0x08},         {"ovPowerOff", "EWX_FORCE", 0x0C}, {"ovPowerOff", "EWX_FORCEIFHUNG", 0x18},
    {"ovReboot", "", 0x02},           {"ovReboot", "EWX_FORCE", 0x06},   {"ovReboot", "EWX_FORCEIFHUNG", 0x12},
    // A restart is a reboot that brings back the registered applications, never a power-off.
    {"ovRestart", "", 0x42},          {"ovRestart", "EWX_FORCE", 0x46},  {"ovRestart", "EWX_FORCEIFHUNG", 0x52},
    {"ovShutdown", "", 0x01},         {"ovShutdown", "EWX_FORCE", 0x05}, {"ovShutdown", "EWX_FORCEIFHUNG", 0x11},
    // The option is the whole text, letter case exact: anything else is the plain variant.
    {"ovShutdown", "ewx_force", 0x01}, {"ovShutdown", " EWX_FORCE", 0x01}, {"ovShutdown", "EWX_FORCE ", 0x01},
    {"ovShutdown", "Ewx_ForceIfHung", 0x01}, {"ovShutdown", "EWX_FORCE EWX_FORCEIFHUNG", 0x01},
    {"ovShutdown", "EWX_FORCEIFHUNGX", 0x01}, {"ovShutdown", "EWX_LOGOFF", 0x01},
};

// What g_log holds after a successful action under the Power fixture, where opening the token, the
// lookup and the closing are not logged. It serves only the actions that end in ExitWindowsEx:
// ovSuspend or ovHibernate would fall through to the last line and get the wrong final call.
std::vector<std::string> expected_steps(const std::string& action) {
    if (action == "ovLogOff") return {"ExitWindowsEx"};
    if (action == "ovPowerOff") return {"IsPwrShutdownAllowed", "AdjustTokenPrivileges", "ExitWindowsEx"};
    return {"AdjustTokenPrivileges", "ExitWindowsEx"};
}

TEST_F(Power, ExitFlagsForEveryActionAndOption) {
    for (const auto& row : kFlags) {
        SCOPED_TRACE(std::string(row.action) + " \"" + row.option + "\"");
        // The log, the recorder and the recorded writes all add up over calls, so each row starts
        // empty; otherwise the count of 1 and the exact lists below would fail from the second row
        // on.
        g_log.clear();
        exit_.clear();
        m.clear();
        EXPECT_EQ(m.run(row.action, {row.option, "R"}), 1);
        ASSERT_EQ(exit_.count(), 1u);
        EXPECT_EQ(std::get<0>(exit_.call(0)), row.flags);
        EXPECT_EQ(std::get<1>(exit_.call(0)), 0u);
        EXPECT_EQ(g_log, expected_steps(row.action));
        // Comparing the complete list of writes also proves that a successful action leaves
        // LastError alone.
        EXPECT_EQ(m.writes(), (Writes{{"R", "True"}}));
    }
}

TEST_F(Power, ExitWindowsRefusedReportsTheSystemsReason) {
    // Replaces the fixture's answer for this test. The privilege step still runs for real and
    // succeeds, so the failure comes from the final call alone.
    exit_.answers([](UINT, DWORD) -> BOOL {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    });
    for (const char* action : {"ovLogOff", "ovPowerOff", "ovReboot", "ovRestart", "ovShutdown"}) {
        SCOPED_TRACE(action);
        m.clear();
        // Both variables already hold a value, so the action has to overwrite them and not merely
        // fill them in. The clear that follows keeps these two presets from being counted among
        // the action's writes.
        m.host().set("R", "before");
        m.host().set("LastError", "before");
        m.clear();
        EXPECT_EQ(m.run(action, {"EWX_FORCE", "R"}), 0);
        // The order matters too: LastError is written before the result variable.
        EXPECT_EQ(m.writes(), (Writes{{"LastError", ovtest::system_text(ERROR_ACCESS_DENIED)}, {"R", "False"}}));
    }
}

TEST_F(Power, PowerOffAsksForSupportFirstAndStopsWithoutIt) {
    struct Row {
        DWORD error;
        std::string reason;
    };
    // A check that fails without an error code never reports the system's success text.
    const Row rows[] = {
        {ERROR_NOT_SUPPORTED, ovtest::system_text(ERROR_NOT_SUPPORTED)},
        {0, "The system reported the failure without an error code"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error);
        g_log.clear();
        exit_.clear();
        m.clear();
        g_power.shutdown_allowed = FALSE;
        g_power.error = row.error;
        EXPECT_EQ(m.run("ovPowerOff", {"", "R"}), 0);
        // A successful power-off logs three steps; here the list ends after the first.
        EXPECT_EQ(g_log, (std::vector<std::string>{"IsPwrShutdownAllowed"}));  // no privilege, no shutdown
        EXPECT_EQ(exit_.count(), 0u);
        EXPECT_EQ(m.writes(), (Writes{{"LastError", row.reason}, {"R", "False"}}));
    }
}

TEST_F(Power, OnlyPowerOffChecksSupport) {
    // The refusal stays in force for the whole loop. The four actions must succeed in spite of it,
    // and since expected_steps lists no IsPwrShutdownAllowed for them, even a query whose answer
    // was ignored would fail the comparison.
    g_power.shutdown_allowed = FALSE;
    for (const char* action : {"ovLogOff", "ovReboot", "ovRestart", "ovShutdown"}) {
        SCOPED_TRACE(action);
        g_log.clear();
        m.clear();
        EXPECT_EQ(m.run(action, {"", "R"}), 1);
        EXPECT_EQ(g_log, expected_steps(action));
        EXPECT_EQ(m.var("R"), "True");
    }
}

TEST_F(Power, ThePrivilegeStepEnablesTheShutdownPrivilegeOnce) {
    // The arguments of one adjustment, kept for checking after the action has returned. The
    // privileges are copied by value because the pointer leads to the caller's storage, which need
    // not exist any more by then. For the two output pointers it is enough to know whether they
    // were given.
    struct Captured {
        HANDLE token;
        BOOL disable_all;
        TOKEN_PRIVILEGES wanted;
        DWORD size;
        bool previous, returned;
    };
    std::vector<Captured> seen;
    // Takes the place of the fixture's answer, so it has to write the log entry itself. The real
    // adjustment comes last, which leaves its error code for the module to read.
    adjust_.answers([&](HANDLE t, BOOL all, PTOKEN_PRIVILEGES s, DWORD n, PTOKEN_PRIVILEGES p, PDWORD r) -> BOOL {
        g_log.push_back("AdjustTokenPrivileges");
        seen.push_back({t, all, *s, n, p != nullptr, r != nullptr});
        return adjust_.original()(t, all, s, n, p, r);
    });
    OpenTokenRecorder open(m.host().module(), "advapi32.dll", "OpenProcessToken");
    ASSERT_TRUE(open.ok());
    std::vector<HANDLE> opened;
    open.answers([&](HANDLE process, DWORD access, PHANDLE token) -> BOOL {
        BOOL ok = open.original()(process, access, token);
        // Only handles that were really opened are noted; after a failed open the output value
        // means nothing.
        if (ok) opened.push_back(*token);
        return ok;
    });
    CloseRecorder close(m.host().module(), "kernel32.dll", "CloseHandle");
    ASSERT_TRUE(close.ok());
    // The real CloseHandle still runs behind the recorder, so the handles the module closes do not
    // leak during the test.
    close.passes_through();

    LUID shutdown{};
    // The expected LUID is asked of the running system and not written down as a constant, because
    // the number behind a privilege name is the system's own matter.
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &shutdown));
    for (const char* action : {"ovPowerOff", "ovReboot", "ovRestart", "ovShutdown", "ovSuspend", "ovHibernate"}) {
        SCOPED_TRACE(action);
        seen.clear();
        opened.clear();
        open.clear();
        // Windows reuses handle values. A close left over from the previous action could equal the
        // new token's value and make an unclosed token look closed.
        close.clear();
        m.clear();
        // The real adjustment decides here, so the test needs a process whose token holds
        // SeShutdownPrivilege, enabled or not. Without it the adjustment reports
        // ERROR_NOT_ALL_ASSIGNED and the action returns 0.
        EXPECT_EQ(run_into_r(action), 1);
        EXPECT_EQ(m.var("R"), "True");
        ASSERT_EQ(open.count(), 1u);
        // GetCurrentProcess returns a constant pseudo handle, so comparing the values is enough.
        EXPECT_EQ(std::get<0>(open.call(0)), GetCurrentProcess());
        EXPECT_EQ(std::get<1>(open.call(0)), static_cast<DWORD>(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY));
        ASSERT_EQ(seen.size(), 1u);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(seen[0].token, opened[0]);
        EXPECT_FALSE(seen[0].disable_all);
        EXPECT_EQ(seen[0].wanted.PrivilegeCount, 1u);
        EXPECT_EQ(seen[0].wanted.Privileges[0].Luid.LowPart, shutdown.LowPart);
        EXPECT_EQ(seen[0].wanted.Privileges[0].Luid.HighPart, shutdown.HighPart);
        EXPECT_EQ(seen[0].wanted.Privileges[0].Attributes, static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
        // The size of a TOKEN_PRIVILEGES with one entry: 4 bytes for the count, 8 for the LUID and
        // 4 for the attributes.
        EXPECT_EQ(seen[0].size, 16u);
        EXPECT_TRUE(seen[0].previous);
        EXPECT_TRUE(seen[0].returned);
        // The token is closed again.
        bool closed = false;
        // All recorded closes are searched, because the module may close other handles during the
        // action as well.
        for (const auto& call : close.calls()) closed = closed || std::get<0>(call) == opened[0];
        EXPECT_TRUE(closed);
    }
    // Log-off needs no privilege.
    open.clear();
    // The loop's last action left entries in both lists; without clearing them the two checks for
    // "nothing happened" would fail.
    seen.clear();
    EXPECT_EQ(m.run("ovLogOff", {"", "R"}), 1);
    EXPECT_EQ(open.count(), 0u);
    EXPECT_TRUE(seen.empty());
}

// The privilege step's other calls recorded as well: opening the token, looking up the
// privilege, closing the token. Each test answers them as it needs.
class PrivilegeStep : public Power {
protected:
    // These members are built after the Power base, so m is already there to give them the module.
    OpenTokenRecorder open_{m.host().module(), "advapi32.dll", "OpenProcessToken"};
    LookupRecorder lookup_{m.host().module(), "advapi32.dll", "LookupPrivilegeValueA"};
    CloseRecorder close_{m.host().module(), "kernel32.dll", "CloseHandle"};

    void SetUp() override {
        Power::SetUp();
        // An ASSERT that fails inside Power::SetUp only returns from that function. Without this
        // check the set-up would carry on as if the first recorders were in place.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(open_.ok());
        ASSERT_TRUE(lookup_.ok());
        ASSERT_TRUE(close_.ok());
    }
};

TEST_F(PrivilegeStep, ThePrivilegeStepRunsInOrderAndClosesTheTokenBeforeTheSystemCall) {
    // The handle that close_ watches for. It is shared by the open and close answers, and the loop
    // sets it back to null for each row so that a reused handle value from an earlier row is not
    // logged.
    HANDLE token = nullptr;
    open_.answers([&](HANDLE process, DWORD access, PHANDLE out) -> BOOL {
        g_log.push_back("OpenProcessToken");
        BOOL ok = open_.original()(process, access, out);
        token = *out;
        return ok;
    });
    std::vector<std::pair<bool, std::string>> looked_up;  // system name given, privilege name
    lookup_.answers([&](LPCSTR system, LPCSTR name, PLUID luid) -> BOOL {
        g_log.push_back("LookupPrivilegeValueA");
        // A null name is turned into text first, since building a std::string from a null pointer
        // is undefined.
        looked_up.emplace_back(system != nullptr, name ? name : "(null)");
        return lookup_.original()(system, name, luid);
    });
    close_.answers([&](HANDLE h) -> BOOL {
        // Other handles are closed without a log entry. The expected lists are compared exactly,
        // so an unrelated close would otherwise break them.
        if (h == token) g_log.push_back("CloseHandle(token)");
        return close_.original()(h);
    });
    struct Row {
        const char* action;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> privilege = {"OpenProcessToken", "LookupPrivilegeValueA", "AdjustTokenPrivileges",
                                                "CloseHandle(token)"};
    // Joins two lists. It takes the first by value, so the shared privilege list is not changed by
    // being used in several rows. For ovPowerOff the nested calls give 1 + 4 + 1 = 6 entries.
    auto then = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    const Row rows[] = {
        {"ovPowerOff", then({"IsPwrShutdownAllowed"}, then(privilege, {"ExitWindowsEx"}))},
        {"ovReboot", then(privilege, {"ExitWindowsEx"})},
        {"ovRestart", then(privilege, {"ExitWindowsEx"})},
        {"ovShutdown", then(privilege, {"ExitWindowsEx"})},
        {"ovSuspend", then(privilege, {"SetSuspendState"})},
        {"ovHibernate", then(privilege, {"SetSuspendState"})},
        {"ovLogOff", {"ExitWindowsEx"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action);
        g_log.clear();
        looked_up.clear();
        token = nullptr;
        m.clear();
        EXPECT_EQ(run_into_r(row.action), 1);
        EXPECT_EQ(g_log, row.calls);
        // Log-off needs no check of its own here: its expected log holds ExitWindowsEx alone,
        // which already rules out a lookup.
        if (std::strcmp(row.action, "ovLogOff") != 0) {
            // The privilege looked up on this machine, by its name.
            EXPECT_EQ(looked_up, (std::vector<std::pair<bool, std::string>>{{false, "SeShutdownPrivilege"}}));
        }
    }
}

// The step is the exported function's name; the answers below compare it with their own name to
// decide whether they are the one that fails.
struct PrivilegeFailure {
    const char* step;  // which call fails
    DWORD error;
};

TEST_F(PrivilegeStep, AFailedPrivilegeStepStopsEveryActionButLogOff) {
    close_.passes_through();

    const PrivilegeFailure failures[] = {
        {"OpenProcessToken", ERROR_ACCESS_DENIED},
        {"LookupPrivilegeValueA", ERROR_NO_SUCH_PRIVILEGE},
        // The adjustment "succeeds" for a privilege the process does not hold; only the code
        // tells.
        {"AdjustTokenPrivileges", ERROR_NOT_ALL_ASSIGNED},
    };
    for (const auto& f : failures) {
        const std::string step = f.step;
        std::vector<HANDLE> opened;
        // The three answers capture this iteration's f, step and opened by reference. They are
        // replaced at the start of the next iteration, and after the loop no action may run until
        // new answers are installed.
        open_.answers([&](HANDLE process, DWORD access, PHANDLE token) -> BOOL {
            if (step == "OpenProcessToken") {
                SetLastError(f.error);
                return FALSE;
            }
            BOOL ok = open_.original()(process, access, token);
            if (ok) opened.push_back(*token);
            return ok;
        });
        lookup_.answers([&](LPCSTR system, LPCSTR name, PLUID luid) -> BOOL {
            if (step == "LookupPrivilegeValueA") {
                SetLastError(f.error);
                return FALSE;
            }
            return lookup_.original()(system, name, luid);
        });
        adjust_.answers([&](HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) -> BOOL {
            g_log.push_back("AdjustTokenPrivileges");
            // The return value is TRUE in every case, so a failure can be seen from the error code
            // alone. The real function is not called, which leaves the process's token as it is.
            SetLastError(step == "AdjustTokenPrivileges" ? f.error : 0);
            return TRUE;
        });
        for (const char* action : {"ovPowerOff", "ovReboot", "ovRestart", "ovShutdown", "ovSuspend", "ovHibernate"}) {
            SCOPED_TRACE(step + " in " + action);
            g_log.clear();
            opened.clear();
            close_.clear();
            exit_.clear();
            // The suspending actions end in SetSuspendState and not in ExitWindowsEx, so both
            // records are emptied here and both must still be empty afterwards.
            g_power.suspend_args.clear();
            m.clear();
            EXPECT_EQ(run_into_r(action), 0);
            EXPECT_EQ(m.writes(), (Writes{{"LastError", ovtest::system_text(f.error)}, {"R", "False"}}));
            EXPECT_EQ(exit_.count(), 0u);
            EXPECT_TRUE(g_power.suspend_args.empty());
            bool adjusted = std::find(g_log.begin(), g_log.end(), "AdjustTokenPrivileges") != g_log.end();
            // The steps stop at the first failure: a failed open or lookup must never reach the
            // adjustment, while in the third case the adjustment is the step that fails.
            EXPECT_EQ(adjusted, step == "AdjustTokenPrivileges");
            // A token that was opened is closed on every path.
            for (HANDLE token : opened) {
                bool closed = false;
                for (const auto& call : close_.calls()) closed = closed || std::get<0>(call) == token;
                EXPECT_TRUE(closed);
            }
        }
        // Log-off works without the privilege.
        exit_.clear();
        m.clear();
        // Runs with the failing answers still installed. It can return 1 because log-off uses none
        // of these steps.
        EXPECT_EQ(m.run("ovLogOff", {"EWX_FORCE", "R"}), 1);
        EXPECT_EQ(exit_.count(), 1u);
        EXPECT_EQ(m.writes(), (Writes{{"R", "True"}}));
    }
}

TEST_F(Power, AStaleErrorCodeBeforeTheAdjustmentIsNoFailure) {
    // An adjustment that succeeds without touching the thread's code (as some systems' do)
    // after a step that left an unrelated code behind.
    LookupRecorder lookup(m.host().module(), "advapi32.dll", "LookupPrivilegeValueA");
    ASSERT_TRUE(lookup.ok());
    lookup.answers([&](LPCSTR system, LPCSTR name, PLUID luid) -> BOOL {
        BOOL ok = lookup.original()(system, name, luid);
        // Set after the real lookup, so it is the code the thread carries on with although the
        // lookup succeeded.
        SetLastError(ERROR_INVALID_PARAMETER);
        return ok;
    });
    // Returns success and leaves the error code alone. If nothing resets the code between the
    // lookup and this call, ERROR_INVALID_PARAMETER is still there afterwards and would be taken
    // for the adjustment's own failure.
    adjust_.answers([](HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) -> BOOL {
        g_log.push_back("AdjustTokenPrivileges");
        return TRUE;
    });
    EXPECT_EQ(m.run("ovReboot", {"", "R"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"R", "True"}}));
    EXPECT_EQ(exit_.count(), 1u);
}

TEST_F(Power, OutsideTheNtFamilyThereIsNoPrivilegeStep) {
    // In GetVersion's result the top bit marks a system outside the NT family. The low byte is the
    // major version and the next one the minor: 0x04 and 0x0A, so this value reads as 4.10.
    Recorder<VersionTag, DWORD()> version(m.host().module(), "kernel32.dll", "GetVersion", 0xC0000A04u);  // 9x form
    OpenTokenRecorder open(m.host().module(), "advapi32.dll", "OpenProcessToken");
    ASSERT_TRUE(version.ok());
    ASSERT_TRUE(open.ok());
    EXPECT_EQ(m.run("ovShutdown", {"", "R"}), 1);
    // A second result variable, so that both outcomes can still be checked after both actions have
    // run.
    EXPECT_EQ(m.run("ovSuspend", {"S"}), 1);
    EXPECT_EQ(open.count(), 0u);
    // The log covers both actions together: each goes straight to its system call, with no
    // AdjustTokenPrivileges before it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"ExitWindowsEx", "SetSuspendState"}));
    EXPECT_EQ(m.var("R"), "True");
    EXPECT_EQ(m.var("S"), "True");
}

TEST_F(Power, SuspendAndHibernate) {
    struct Row {
        const char* action;
        std::vector<int> args;  // hibernate, force critical, disable wake events
    };
    for (const Row& row : {Row{"ovSuspend", {0, 0, 0}}, Row{"ovHibernate", {1, 0, 0}}}) {
        SCOPED_TRACE(row.action);
        g_log.clear();
        g_power.suspend_args.clear();
        // The second half of the loop's body makes the fake refuse, so the next row has to switch
        // it back.
        g_power.suspend_result = TRUE;
        m.clear();
        EXPECT_EQ(m.run(row.action, {"R"}), 1);
        EXPECT_EQ(g_log, (std::vector<std::string>{"AdjustTokenPrivileges", "SetSuspendState"}));
        EXPECT_EQ(g_power.suspend_args, (std::vector<std::vector<int>>{row.args}));
        EXPECT_EQ(m.writes(), (Writes{{"R", "True"}}));

        // Refused by the system.
        g_power.suspend_result = FALSE;
        g_power.error = ERROR_NOT_SUPPORTED;
        m.clear();
        EXPECT_EQ(m.run(row.action, {"R"}), 0);
        EXPECT_EQ(m.writes(), (Writes{{"LastError", ovtest::system_text(ERROR_NOT_SUPPORTED)}, {"R", "False"}}));
        // Puts the odd code back for the next row, whose successful half must again ignore an
        // error code left by a call that succeeded.
        g_power.error = kFakeError;
    }
    EXPECT_EQ(exit_.count(), 0u);
}

TEST_F(Power, CapabilityQueriesAnswerTrueOrFalseAndNeverFail) {
    struct Row {
        const char* action;
        // A pointer to a member picks the fake's answer that belongs to the action, so one loop
        // can drive all three queries.
        BOOLEAN PowerFakes::*answer;
        const char* function;
    };
    const Row rows[] = {
        {"ovCanSuspend", &PowerFakes::suspend_allowed, "IsPwrSuspendAllowed"},
        {"ovCanPowerOff", &PowerFakes::shutdown_allowed, "IsPwrShutdownAllowed"},
        {"ovCanHibernate", &PowerFakes::hibernate_allowed, "IsPwrHibernateAllowed"},
    };
    for (const auto& row : rows) {
        // The casts make this a list of BOOLEAN; TRUE and FALSE by themselves are ints.
        for (BOOLEAN answer : {BOOLEAN(TRUE), BOOLEAN(FALSE)}) {
            SCOPED_TRACE(std::string(row.action) + (answer ? " yes" : " no"));
            // The member access binds tighter than .*, so this reads as g_power.*(row.answer).
            g_power.*row.answer = answer;
            g_log.clear();
            m.clear();
            // A "no" is an answer and not a failure: the action returns 1 and writes no LastError,
            // although the fake leaves an error code behind. ovPowerOff treats the same FALSE from
            // IsPwrShutdownAllowed as a failure.
            EXPECT_EQ(m.run(row.action, {"R"}), 1);
            EXPECT_EQ(g_log, (std::vector<std::string>{row.function}));
            EXPECT_EQ(m.writes(), (Writes{{"R", answer ? "True" : "False"}}));
        }
    }
    EXPECT_EQ(exit_.count(), 0u);
}

// The real powrprof answers, as this process gets them itself.
TEST(PowerCapabilities, TheRealAnswersAreTheSystems) {
    // No recorders here. The three actions only ask, so the real functions can run.
    Loaded m;
    // Holds a reference of the test's own to the library, which keeps the looked-up functions
    // valid until FreeLibrary at the end.
    HMODULE powrprof = LoadLibraryA("powrprof.dll");
    ASSERT_NE(powrprof, nullptr);
    struct Row {
        const char* action;
        const char* function;
    };
    for (const Row& row : {Row{"ovCanSuspend", "IsPwrSuspendAllowed"}, Row{"ovCanPowerOff", "IsPwrShutdownAllowed"},
                           Row{"ovCanHibernate", "IsPwrHibernateAllowed"}}) {
        SCOPED_TRACE(row.action);
        // The cast goes through void* because some compilers warn about converting one function
        // pointer type directly into another.
        auto query = reinterpret_cast<BOOLEAN(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(powrprof, row.function)));
        ASSERT_NE(query, nullptr);
        m.clear();
        EXPECT_EQ(m.run(row.action, {"R"}), 1);
        EXPECT_EQ(m.writes(), (Writes{{"R", query() ? "True" : "False"}}));
    }
    FreeLibrary(powrprof);
}

// --- keeping the system awake ----------------------------------------------------------------

TEST(Sleep, DisableAndEnableSetTheThreadsExecutionState) {
    Loaded m;
    // The execution state belongs to the calling thread, and it can be read only by setting a new
    // one, which returns the previous. The check below therefore works only because the action
    // runs on the test's own thread.
    EXPECT_EQ(m.run("ovDisableSleep", {"R"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"R", "True"}}));
    // Asking again, with the state the action left as the answer, and putting it back.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED),
              static_cast<EXECUTION_STATE>(0x80000003u));
    m.clear();
    EXPECT_EQ(m.run("ovDisableSleep", {"R"}), 1);  // twice changes nothing
    EXPECT_EQ(m.run("ovEnableSleep", {"R"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"R", "True"}, {"R", "True"}}));
    // The returned previous state is ES_CONTINUOUS alone, so ovEnableSleep has dropped both
    // requirements. The call itself leaves the thread in that same neutral state for later tests.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), static_cast<EXECUTION_STATE>(0x80000000u));
}

TEST(Sleep, TheStatesPassedAndARefusal) {
    Loaded m;
    // The thread's real state stays untouched here. The fixed answer is not zero, which counts as
    // success.
    Recorder<StateTag, EXECUTION_STATE(EXECUTION_STATE)> state(m.host().module(), "kernel32.dll",
                                                               "SetThreadExecutionState", ES_CONTINUOUS);
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(m.run("ovDisableSleep", {"R"}), 1);
    EXPECT_EQ(m.run("ovEnableSleep", {"R"}), 1);
    ASSERT_EQ(state.count(), 2u);
    // 0x80000000 for ES_CONTINUOUS, with 0x1 for the system and 0x2 for the display.
    EXPECT_EQ(std::get<0>(state.call(0)), 0x80000003u);
    EXPECT_EQ(std::get<0>(state.call(1)), 0x80000000u);
    // A refused state: "False" only, no message.
    state.returns(0);
    for (const char* action : {"ovDisableSleep", "ovEnableSleep"}) {
        SCOPED_TRACE(action);
        m.clear();
        EXPECT_EQ(m.run(action, {"R"}), 0);
        // Unlike a refused power action, a refusal here writes no LastError, though the action
        // returns 0 as well.
        EXPECT_EQ(m.writes(), (Writes{{"R", "False"}}));
    }
}

// --- display power -----------------------------------------------------------------------------

struct Received {
    HWND window;
    UINT message;
    WPARAM command;
    LPARAM level;
};
// Filled by the window procedure, which is a plain callback and cannot reach the fixture.
// Display::SetUp empties it and sets the answer back to 0.
std::vector<Received> g_received;
LRESULT g_answer = 0;

// The test's own window: it takes the power message and does not hand it on to the system.
LRESULT CALLBACK swallowing_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Windows uses the low four bits of a system command for itself, so they are masked off before
    // comparing: 0xF172 & 0xFFF0 is 0xF170, SC_MONITORPOWER. The value is recorded unmasked, and
    // the test can then insist on the exact command.
    if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_MONITORPOWER) {
        g_received.push_back({w, msg, wp, lp});
        return g_answer;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

HWND make_active_window() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = swallowing_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "OvPowerTestWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "display", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                             nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(w);
    // The active window belongs to the thread's own input queue, so this can work even when the
    // system refuses to bring the window to the foreground. Whoever calls this function checks the
    // result and owns the window.
    SetActiveWindow(w);
    return w;
}

class Display : public ::testing::Test {
protected:
    Loaded m;
    // Every power message the module sends passes here: to the test's own window it goes on
    // (and is swallowed there); anywhere else it is recorded and never delivered.
    Recorder<SendTag, LRESULT(HWND, UINT, WPARAM, LPARAM)> send_{m.host().module(), "user32.dll", "SendMessageA"};
    // One message as the module sent it. Whether the window existed and was visible is noted at
    // the moment of sending, because the module may have destroyed the window before the test
    // looks.
    struct Sent {
        HWND window;
        UINT message;
        WPARAM command;
        LPARAM level;
        bool existed;
        std::string cls;
        bool visible;
    };
    std::vector<Sent> sent_;
    HWND own_ = nullptr;

    void SetUp() override {
        ASSERT_TRUE(send_.ok()) << "SendMessageA is not replaced";
        g_received.clear();
        g_answer = 0;
        send_.answers([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            char cls[64] = {};
            GetClassNameA(w, cls, sizeof cls);
            sent_.push_back({w, msg, wp, lp, IsWindow(w) != FALSE, cls, IsWindowVisible(w) != FALSE});
            // own_ is null until a test creates its window, so the first condition keeps a message
            // sent to a null window from matching it.
            if (w && w == own_) return send_.original()(w, msg, wp, lp);
            return 0;
        });
    }
    void TearDown() override {
        // Runs while the recorders are still in place, since the fixture's members are destroyed
        // only after TearDown.
        if (own_) DestroyWindow(own_);
    }
};

TEST_F(Display, ThePowerMessageReachesTheActiveWindow) {
    own_ = make_active_window();
    // With another window active the message would be held back by the recorder and g_received
    // would stay empty, so the test stops here with the clearer reason.
    ASSERT_EQ(GetActiveWindow(), own_);
    struct Row {
        const char* action;
        LPARAM level;
    };
    for (const Row& row : {Row{"ovMonitorOff", 2}, Row{"ovMonitorOn", -1}}) {
        SCOPED_TRACE(row.action);
        g_received.clear();
        sent_.clear();
        m.clear();
        EXPECT_EQ(m.run(row.action, {"R"}), 1);
        ASSERT_EQ(g_received.size(), 1u);
        EXPECT_EQ(g_received[0].window, own_);
        EXPECT_EQ(g_received[0].message, static_cast<UINT>(WM_SYSCOMMAND));
        EXPECT_EQ(g_received[0].command, static_cast<WPARAM>(SC_MONITORPOWER));
        EXPECT_EQ(g_received[0].level, row.level);
        EXPECT_EQ(m.writes(), (Writes{{"R", "True"}}));
    }
    // A window that answers otherwise: "False", and still no failure.
    g_answer = 1;
    m.clear();
    // The window's answer decides only what is written to R: 0 gives "True" and 1 gives "False",
    // while the action returns 1 either way.
    EXPECT_EQ(m.run("ovMonitorOff", {"R"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"R", "False"}}));
}

TEST_F(Display, WithoutAnActiveWindowThePublicationsWindowGetsIt) {
    // Makes the module see no active window, whatever is active on the machine running the test.
    Recorder<ActiveTag, HWND()> active(m.host().module(), "user32.dll", "GetActiveWindow", nullptr);
    ASSERT_TRUE(active.ok());
    m.host().create_windows();
    HWND workform = FindWindowA("TWorkform", nullptr);
    ASSERT_NE(workform, nullptr);
    EXPECT_EQ(m.run("ovMonitorOff", {"R"}), 1);
    // Checked through sent_ and not g_received: own_ is null in this test, so the recorder answers
    // 0 itself and the message goes no further.
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].window, workform);
    EXPECT_EQ(sent_[0].level, 2);
    EXPECT_EQ(m.var("R"), "True");
    m.host().destroy_windows();
}

TEST_F(Display, WithNoWindowAtAllTheModuleUsesAHiddenOneOfItsOwn) {
    Recorder<ActiveTag, HWND()> active(m.host().module(), "user32.dll", "GetActiveWindow", nullptr);
    ASSERT_TRUE(active.ok());
    m.host().destroy_windows();
    // A leftover TWorkform window would be chosen before the module's own, and the test would then
    // prove nothing about the hidden one.
    ASSERT_EQ(FindWindowA("TWorkform", nullptr), nullptr);
    for (LPARAM level : {LPARAM(2), LPARAM(-1)}) {
        SCOPED_TRACE(level);
        sent_.clear();
        m.clear();
        EXPECT_EQ(m.run(level == 2 ? "ovMonitorOff" : "ovMonitorOn", {"R"}), 1);
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_TRUE(sent_[0].existed);  // a real window, not nowhere
        EXPECT_FALSE(sent_[0].visible);
        EXPECT_EQ(sent_[0].message, static_cast<UINT>(WM_SYSCOMMAND));
        EXPECT_EQ(sent_[0].command, static_cast<WPARAM>(SC_MONITORPOWER));
        EXPECT_EQ(sent_[0].level, level);
        // The handle was valid while the message was sent, as existed shows, so a failing IsWindow
        // now means the window was destroyed in between.
        EXPECT_FALSE(IsWindow(sent_[0].window));  // and gone again afterwards
        EXPECT_EQ(m.writes(), (Writes{{"R", "True"}}));
    }
}

}  // namespace
