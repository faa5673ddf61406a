// The inspection of other plug-in modules (ovNbpName, ovNbpHint, ovNbpAuthor, ovNbpActions),
// against fixture modules built from tests/fixtures/plugins with the same cross compiler:
// both calling conventions and their mixture, effect modules, missing functions, modules
// that fault in their start-up, identity or registration code (an exception raised as
// non-continuable, a fault below a frame of their own), modules that return with the stack
// pointer and registers wrong, modules already loaded in the process (and other files of the
// same name), and files that are no modules at all. Each fixture notes the calls it receives in OV_FIXTURE_LOG.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ovtest.h"
#include "recorder.h"

#include <tlhelp32.h>

namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

using ovtest::own_dir;

std::string fixture(const std::string& name) { return own_dir() + "\\plugins\\" + name + ".nbr"; }

// A private copy of a fixture under a new name (a module that faulted stays loaded, so each
// faulting case gets a file of its own).
std::string fixture_copy(const std::string& name, const std::string& dir, const std::string& as) {
    std::string to = dir + "\\" + as + ".nbr";
    EXPECT_TRUE(CopyFileA(fixture(name).c_str(), to.c_str(), FALSE)) << to;
    return to;
}

std::string fixture_log() {
    char buf[8192] = {};
    DWORD n = GetEnvironmentVariableA("OV_FIXTURE_LOG", buf, sizeof buf);
    return n < sizeof buf ? std::string(buf, n) : std::string();
}
void clear_fixture_log() { SetEnvironmentVariableA("OV_FIXTURE_LOG", nullptr); }

bool module_loaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

// What ovNbpActions writes for the fixture catalogue with base name Act: an action announced
// before any heading has no category, the action with the empty hint is taken as a heading.
Writes fixture_actions() {
    return {
        {"N", "0"},
        {"0Act0", "fxOrphan"}, {"0Act1", "Announced before any heading"}, {"0Act2", ""}, {"0Act3", "1"},
        {"1Act0", "fxOne"}, {"1Act1", "First action"}, {"1Act2", "Alpha"}, {"1Act3", "2"},
        {"2Act0", "fxTwo"}, {"2Act1", "Second action"}, {"2Act2", "fxEmptyHint"}, {"2Act3", "0"},
        {"3Act0", "fxThree"}, {"3Act1", "Third action"}, {"3Act2", "Beta"}, {"3Act3", "4"},
        {"N", "4"},
    };
}

// An ordinary action still works, through the host's own callbacks.
void expect_host_intact(ovtest::Loaded& m, ovtest::Caller = {}) {
    m.clear();
    EXPECT_EQ(m.run("ovLeftStr", {"Hello", "2", "Left"}), 1);
    EXPECT_EQ(m.writes(), (Writes{{"Left", "He"}}));
}

class Plugins : public ::testing::Test {
protected:
    void SetUp() override {
        clear_fixture_log();
        SetEnvironmentVariableA("OV_FIXTURE_FAULT", nullptr);
    }
    ovtest::Watchdog watchdog_{240};
    ovtest::Loaded m_;
};

// ---- conventions --------------------------------------------------------------------------

struct ConventionRow {
    const char* fixture;
    const char* registered_as;  // the convention the registration function was entered in
};

TEST_F(Plugins, EachStepIsCalledInTheConventionOfTheNameFound) {
    const ConventionRow rows[] = {
        {"fx_host", "host"},              // nbInitPlugIn, nbRegisterPlugIn
        {"fx_stdcall", "stdcall"},        // only _nbInitPlugIn@16, _nbRegisterPlugIn@16
        {"fx_stdcall_plain", "stdcall"},  // _nbInitPlugIn, _nbRegisterPlugIn
        {"fx_mixed", "stdcall"},          // nbInitPlugIn (over _nbInitPlugIn@16), _nbRegisterPlugIn
        {"fx_bad_esp_host", "host"},      // both return with ESP and EBX..EBP wrong
        {"fx_bad_esp_std", "stdcall"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::string path = fixture(row.fixture);
        const std::string name = row.fixture;

        m_.clear();
        clear_fixture_log();
        EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 1);
        EXPECT_EQ(m_.writes(), (Writes{{"R", name}}));
        // The identity got 0 first and three empty blocks of global memory; the registration
        // got the announce callback and null in the three other places.
        const std::string log = fixture_log();
        EXPECT_NE(log.find("init " + name + " first=00000000 title=empty-global publisher=empty-global hint=empty-global"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find(std::string("register ") + name + " " + row.registered_as +
                           " add=given reserved=00000000 get=00000000 set=00000000"),
                  std::string::npos)
            << log;

        m_.clear();
        EXPECT_EQ(m_.run("ovNbpHint", {path, "R"}), 1);
        EXPECT_EQ(m_.writes(), (Writes{{"R", name + " hint"}}));
        m_.clear();
        EXPECT_EQ(m_.run("ovNbpAuthor", {path, "R"}), 1);
        EXPECT_EQ(m_.writes(), (Writes{{"R", "Fixture Author"}}));
        m_.clear();
        EXPECT_EQ(m_.run("ovNbpActions", {path, "Act", "N", "S"}), 1);
        EXPECT_EQ(m_.writes(), fixture_actions());
        EXPECT_FALSE(m_.has("S"));
        EXPECT_FALSE(module_loaded(path)) << "released after the inspection";
        expect_host_intact(m_);
    }
}

// The module's own answer goes through the host's convention as well: the host's registers
// and stack pointer come back as they were even when the inspected module left them wrong.
extern "C" std::uint32_t plugins_exec(const void* fn, std::int32_t number, const char* const* params,
                                      std::uint32_t* registers);
__asm__(R"(
    .intel_syntax noprefix
    .text
    .globl _plugins_exec
_plugins_exec:                       /* cdecl (fn, number, params, registers[5]) */
    push ebp
    push ebx
    push esi
    push edi
    mov edi, dword ptr [esp+32]
    mov dword ptr [edi+16], esp      /* ESP before */
    mov eax, dword ptr [esp+24]
    mov edx, dword ptr [esp+28]
    mov ebx, 0x11111111
    mov esi, 0x22222222
    mov ebp, 0x33333333
    push edi
    mov edi, 0x44444444
    call dword ptr [esp+24]          /* fn: ESP moved by the push above */
    mov ecx, edi
    pop edi
    mov dword ptr [edi+0], ebx
    mov dword ptr [edi+4], esi
    mov dword ptr [edi+8], ecx
    mov dword ptr [edi+12], ebp
    mov ecx, esp
    sub ecx, dword ptr [edi+16]
    mov dword ptr [edi+16], ecx      /* ESP after minus before: 0 */
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
    .att_syntax prefix
)");

TEST_F(Plugins, TheHostsRegistersSurviveAModuleThatLeavesThemWrong) {
    for (const char* name : {"fx_bad_esp_host", "fx_bad_esp_std"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture(name);
        const char* params[] = {path.c_str(), "R", nullptr};
        std::uint32_t regs[5] = {};
        m_.clear();
        std::uint32_t result = plugins_exec(reinterpret_cast<const void*>(m_.host().nbExecAction), 123, params, regs);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(regs[0], 0x11111111u) << "EBX";
        EXPECT_EQ(regs[1], 0x22222222u) << "ESI";
        EXPECT_EQ(regs[2], 0x44444444u) << "EDI";
        EXPECT_EQ(regs[3], 0x33333333u) << "EBP";
        EXPECT_EQ(regs[4], 0u) << "ESP";
        EXPECT_EQ(m_.writes(), (Writes{{"R", name}}));
    }
}

// ---- what the module is ---------------------------------------------------------------------

TEST_F(Plugins, AnEffectModuleGivesItsIdentityAndNoActions) {
    const std::string path = fixture("fx_effect");
    EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 1);
    EXPECT_EQ(m_.run("ovNbpHint", {path, "H"}), 1);
    EXPECT_EQ(m_.run("ovNbpAuthor", {path, "A"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"R", "fx_effect"}, {"H", "fx_effect hint"}, {"A", "Fixture Author"}}));
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpActions", {path, "Act", "N", "S"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"N", "0"}}));
    const std::string log = fixture_log();
    EXPECT_EQ(log.find("register"), std::string::npos) << log;
    EXPECT_EQ(log.find("effect called"), std::string::npos) << log;
}

TEST_F(Plugins, EachEffectMarkNameMakesAnEffectModule) {
    for (const char* name : {"fx_effect", "fx_effect_plain", "fx_effect_decorated"}) {
        SCOPED_TRACE(name);
        m_.clear();
        clear_fixture_log();
        EXPECT_EQ(m_.run("ovNbpActions", {fixture(name), "Act", "N", "S"}), 1);
        EXPECT_EQ(m_.writes(), (Writes{{"N", "0"}}));
        const std::string log = fixture_log();
        EXPECT_NE(log.find(std::string("init ") + name), std::string::npos) << log;
        EXPECT_EQ(log.find("register"), std::string::npos) << log;
        EXPECT_EQ(log.find("effect called"), std::string::npos) << log;
    }
}

struct NamesRow {
    const char* fixture;
    const char* init_note;      // how the identity that was called notes itself
    const char* register_note;  // and the registration
};

TEST_F(Plugins, TheFirstNameFoundOfEachStepIsTheOneCalled) {
    const NamesRow rows[] = {
        // nbInitPlugIn over _nbInitPlugIn and _nbInitPlugIn@16; the same for the registration.
        {"fx_all_names", "init fx_all_names", "register fx_all_names host "},
        // _nbInitPlugIn over _nbInitPlugIn@16.
        {"fx_std_names", "init fx_std_names", "register fx_std_names stdcall "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        m_.clear();
        clear_fixture_log();
        EXPECT_EQ(m_.run("ovNbpActions", {fixture(row.fixture), "Act", "N", "S"}), 1);
        EXPECT_EQ(m_.writes(), fixture_actions());
        const std::string log = fixture_log();
        EXPECT_NE(log.find(row.init_note), std::string::npos) << log;
        EXPECT_NE(log.find(row.register_note), std::string::npos) << log;
        EXPECT_EQ(log.find("second"), std::string::npos) << log;
    }
}

TEST_F(Plugins, AnUntouchedHintIsEmpty) {
    EXPECT_EQ(m_.run("ovNbpHint", {fixture("fx_nohint"), "R"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"R", ""}}));
}

TEST_F(Plugins, AModuleWithoutRegistrationFailsForEveryReadAndIsReleased) {
    const std::string path = fixture("fx_noregister");
    const std::string msg = "Cannot get NBP module procedures";
    for (const char* action : {"ovNbpName", "ovNbpHint", "ovNbpAuthor"}) {
        SCOPED_TRACE(action);
        m_.clear();
        EXPECT_EQ(m_.run(action, {path, "R"}), 0);
        EXPECT_EQ(m_.writes(), (Writes{{"LastError", msg}, {"R", "False"}}));
        EXPECT_FALSE(module_loaded(path));
    }
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpActions", {path, "Act", "N", "S"}), 0);
    EXPECT_EQ(m_.writes(), (Writes{{"N", "0"}, {"LastError", msg}, {"S", "False"}}));
    EXPECT_FALSE(module_loaded(path));
    // Nothing of it was called.
    EXPECT_EQ(fixture_log(), "");
}

TEST_F(Plugins, AMissingFileIsReportedBeforeAnythingIsLoaded) {
    const std::string missing = ovtest::scratch_dir() + "\\none.nbr";
    EXPECT_EQ(m_.run("ovNbpName", {missing, "R"}), 0);
    EXPECT_EQ(m_.writes(), (Writes{{"LastError", "The file \"" + missing + "\" not exists"}, {"R", "False"}}));
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpActions", {missing, "Act", "N", "S"}), 0);
    EXPECT_EQ(m_.writes(),
              (Writes{{"N", "0"}, {"LastError", "The file \"" + missing + "\" not exists"}, {"S", "False"}}));
    // A folder is no file either.
    m_.clear();
    const std::string dir = ovtest::scratch_dir();
    EXPECT_EQ(m_.run("ovNbpAuthor", {dir, "R"}), 0);
    EXPECT_EQ(m_.writes(), (Writes{{"LastError", "The file \"" + dir + "\" not exists"}, {"R", "False"}}));
}

TEST_F(Plugins, AFileThatIsNoLibraryFailsToLoadWithTheSystemsReason) {
    const std::string dir = ovtest::scratch_dir();
    const std::string path = dir + "\\notes.nbr";
    ovtest::write_file(path, "This is a plain text file, not a plug-in module.\r\n");
    // The reason the system gives for this file.
    SetLastError(0);
    HMODULE h = LoadLibraryA(path.c_str());
    DWORD code = GetLastError();
    ASSERT_EQ(h, nullptr);
    ASSERT_NE(code, 0u);
    const std::string msg = "Cannot load NBP module: \"" + ovtest::system_text(code) + "\"";
    EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 0);
    EXPECT_EQ(m_.writes(), (Writes{{"LastError", msg}, {"R", "False"}}));
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpActions", {path, "Act", "N", "S"}), 0);
    EXPECT_EQ(m_.writes(), (Writes{{"N", "0"}, {"LastError", msg}, {"S", "False"}}));
}

// ---- faults ---------------------------------------------------------------------------------

struct FaultRow {
    const char* kind;    // OV_FIXTURE_FAULT
    const char* what;    // as the message names it
};

TEST_F(Plugins, AFaultInTheRegistrationIsThatInspectionsFailure) {
    const FaultRow rows[] = {
        {"av", "an access violation"},
        {"ill", "an illegal instruction"},
        {"div", "a division by zero"},
        {"stack", "a stack overflow"},
        {"raise", "the exception E0424242"},
    };
    const std::string dir = ovtest::scratch_dir();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        SetEnvironmentVariableA("OV_FIXTURE_FAULT", row.kind);
        const std::string path = fixture_copy("fx_fault_register", dir, std::string("fault_") + row.kind);
        m_.clear();
        clear_fixture_log();
        EXPECT_EQ(m_.run("ovNbpActions", {path, "Act", "N", "S"}), 0);
        const Writes w = m_.writes();
        ASSERT_EQ(w.size(), 3u);
        EXPECT_EQ(w[0], (std::pair<std::string, std::string>{"N", "0"}));
        EXPECT_EQ(w[1].first, "LastError");
        const std::string prefix = std::string("The NBP module failed with ") + row.what + " at address ";
        EXPECT_EQ(w[1].second.substr(0, prefix.size()), prefix);
        EXPECT_EQ(w[1].second.size(), prefix.size() + 8) << w[1].second;
        EXPECT_EQ(w[2], (std::pair<std::string, std::string>{"S", "False"}));
        EXPECT_NE(fixture_log().find(std::string("fault ") + row.kind), std::string::npos) << fixture_log();
        expect_host_intact(m_);
    }
    // A second stack overflow is caught as well as the first: the guard page is back.
    SetEnvironmentVariableA("OV_FIXTURE_FAULT", "stack");
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpName", {fixture_copy("fx_fault_register", dir, "fault_stack_again"), "R"}), 0);
    EXPECT_EQ(m_.var("R"), "False");
    expect_host_intact(m_);
}

// Every exception dispatched in the process while one of these lives, counted by code: a
// vectored handler sees each before any frame's handler does.
class DispatchedExceptions {
public:
    DispatchedExceptions() {
        raised_ = refused_ = 0;
        handler_ = AddVectoredExceptionHandler(1, &seen);
    }
    ~DispatchedExceptions() { RemoveVectoredExceptionHandler(handler_); }
    DispatchedExceptions(const DispatchedExceptions&) = delete;
    DispatchedExceptions& operator=(const DispatchedExceptions&) = delete;
    bool ok() const { return handler_ != nullptr; }
    static constexpr DWORD kRaised = 0xE0424243u;  // what the fixture raises as non-continuable
    long raised() const { return raised_; }
    long refused() const { return refused_; }  // STATUS_NONCONTINUABLE_EXCEPTION: resumed anyway

private:
    static LONG CALLBACK seen(EXCEPTION_POINTERS* pointers) {
        const DWORD code = pointers->ExceptionRecord->ExceptionCode;
        if (code == kRaised) ++raised_;
        else if (code == STATUS_NONCONTINUABLE_EXCEPTION) ++refused_;
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static inline long raised_ = 0, refused_ = 0;
    void* handler_ = nullptr;
};

// The head of this thread's chain of exception registration records.
void* exception_chain_head() {
    void* head = nullptr;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
}

struct NonContinuableRow {
    const char* fixture;  // raises in this step
    const char* step;
    const char* action;
    std::vector<std::string> params;
    Writes before;        // written ahead of the report
    const char* result;   // the variable that receives "False"
};

TEST_F(Plugins, ANonContinuableExceptionEndsTheCallOnceWithItsOwnCode) {
    const NonContinuableRow rows[] = {
        {"fx_noncontinuable_identity", "identity", "ovNbpHint", {"R"}, {}, "R"},
        {"fx_noncontinuable_register", "registration", "ovNbpActions", {"Act", "N", "S"}, {{"N", "0"}}, "S"},
    };
    const std::string dir = ovtest::scratch_dir();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        std::vector<std::string> params{fixture_copy(row.fixture, dir, row.fixture)};
        params.insert(params.end(), row.params.begin(), row.params.end());
        m_.clear();
        clear_fixture_log();
        void* const head = exception_chain_head();
        std::int32_t answer = -1;
        long raised = 0, refused = 0;
        {
            DispatchedExceptions dispatched;
            ASSERT_TRUE(dispatched.ok());
            answer = m_.run(row.action, params);
            raised = dispatched.raised();
            refused = dispatched.refused();
        }
        EXPECT_EQ(answer, 0);
        // Raised once, handled once: the system was never asked to resume it.
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(exception_chain_head(), head) << "the thread's exception chain is as it was";
        const Writes w = m_.writes();
        ASSERT_EQ(w.size(), row.before.size() + 2) << ::testing::PrintToString(w);
        EXPECT_EQ(Writes(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(row.before.size())), row.before);
        const auto& report = w[row.before.size()];
        const std::string prefix = "The NBP module failed with the exception E0424243 at address ";
        EXPECT_EQ(report.first, "LastError");
        EXPECT_EQ(report.second.substr(0, prefix.size()), prefix) << report.second;
        EXPECT_EQ(report.second.size(), prefix.size() + 8) << report.second;
        EXPECT_EQ(w.back(), (std::pair<std::string, std::string>{row.result, "False"}));
        EXPECT_NE(fixture_log().find("fault noncontinuable"), std::string::npos) << fixture_log();
        expect_host_intact(m_);
    }
    // The guard still catches what comes later: a plain fault, then two stack overflows.
    for (const char* kind : {"av", "stack", "stack"}) {
        SCOPED_TRACE(kind);
        static int n = 0;
        SetEnvironmentVariableA("OV_FIXTURE_FAULT", kind);
        const std::string path = fixture_copy("fx_fault_register", dir, "after_noncontinuable_" + std::to_string(n++));
        m_.clear();
        EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 0);
        EXPECT_EQ(m_.var("R"), "False");
        EXPECT_EQ(m_.var("LastError").rfind(std::string("The NBP module failed with ") +
                                                (kind[0] == 'a' ? "an access violation" : "a stack overflow"),
                                            0),
                  0u)
            << m_.var("LastError");
        expect_host_intact(m_);
    }
}

TEST_F(Plugins, TheForeignFramesBetweenTheFaultAndTheCallAreUnwound) {
    // The registration's own frame is asked first and handles nothing; the call ends as an
    // __except block would end it: that frame is unwound, nothing after the fault runs, and
    // the thread's chain no longer holds the frame.
    const struct {
        const char* kind;
        const char* code;
    } rows[] = {{"av", "C0000005"}, {"noncontinuable", "E0424243"}};
    const std::string dir = ovtest::scratch_dir();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        SetEnvironmentVariableA("OV_FIXTURE_FAULT", row.kind);
        const std::string path = fixture_copy("fx_fault_framed", dir, std::string("framed_") + row.kind);
        m_.clear();
        clear_fixture_log();
        void* const head = exception_chain_head();
        EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 0);
        EXPECT_EQ(exception_chain_head(), head);
        EXPECT_EQ(m_.var("R"), "False");
        EXPECT_EQ(m_.var("LastError").rfind("The NBP module failed with ", 0), 0u) << m_.var("LastError");
        const std::string log = fixture_log();
        const std::string asked = std::string("frame asked ") + row.code + "\n";
        const std::string unwound = std::string("frame unwound ") + row.code + "\n";
        EXPECT_EQ(log.substr(log.find("fault ")),
                  std::string("fault ") + row.kind + "\n" + asked + unwound)
            << log;
        expect_host_intact(m_);
    }
}

TEST_F(Plugins, TextsThatPointNowhereReadAsEmpty) {
    SetEnvironmentVariableA("OV_FIXTURE_FAULT", "wild");
    const std::string path = fixture_copy("fx_fault_register", ovtest::scratch_dir(), "wild");
    EXPECT_EQ(m_.run("ovNbpActions", {path, "Act", "N", "S"}), 1);
    Writes expected = {{"N", "0"},
                       {"0Act0", "fxBeforeFault"}, {"0Act1", "Announced before the fault"}, {"0Act2", ""}, {"0Act3", "1"},
                       {"1Act0", ""}, {"1Act1", "Wild name"}, {"1Act2", ""}, {"1Act3", "0"}};
    // The wild heading is a heading without a name; the fixture's own catalogue follows.
    Writes rest = fixture_actions();
    for (std::size_t i = 1; i + 1 < rest.size(); ++i) {
        std::string n = rest[i].first;
        n[0] = static_cast<char>(n[0] + 2);
        expected.emplace_back(n, rest[i].second);
    }
    expected.emplace_back("N", "6");
    EXPECT_EQ(m_.writes(), expected);
    expect_host_intact(m_);
}

struct FaultFreeTag {};

TEST_F(Plugins, AFaultInTheIdentityIsThatInspectionsFailure) {
    SetEnvironmentVariableA("OV_FIXTURE_FAULT", "av");
    const std::string path = fixture_copy("fx_fault_identity", ovtest::scratch_dir(), "identity_av");
    // The fixture replaced the title before it faulted: its text is not the module's to free;
    // the two empty blocks it left untouched are.
    ovtest::Recorder<FaultFreeTag, HGLOBAL(HGLOBAL)> frees(m_.host().module(), "kernel32.dll", "GlobalFree");
    ASSERT_TRUE(frees.ok());
    std::vector<std::string> freed_texts;
    frees.answers([&](HGLOBAL block) {
        freed_texts.emplace_back(static_cast<const char*>(block));
        return frees.original()(block);
    });
    EXPECT_EQ(m_.run("ovNbpHint", {path, "R"}), 0);
    EXPECT_EQ(freed_texts, (std::vector<std::string>{"", ""}));
    const Writes w = m_.writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].first, "LastError");
    EXPECT_EQ(w[0].second.rfind("The NBP module failed with an access violation at address ", 0), 0u) << w[0].second;
    EXPECT_EQ(w[1], (std::pair<std::string, std::string>{"R", "False"}));
    EXPECT_EQ(fixture_log().find("register"), std::string::npos);
    expect_host_intact(m_);
}

TEST_F(Plugins, AFaultInTheStartUpCodeIsThatInspectionsFailure) {
    const std::string path = fixture("fx_fault_dllmain");
    EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 0);
    const Writes w = m_.writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].first, "LastError");
    // The system's loader catches a fault in a module's start-up code itself and fails the
    // load; the module only reports the reason.
    EXPECT_EQ(w[0].second.rfind("Cannot load NBP module: \"", 0), 0u) << w[0].second;
    EXPECT_NE(w[0].second, "Cannot load NBP module: \"\"");
    EXPECT_EQ(w[1], (std::pair<std::string, std::string>{"R", "False"}));
    EXPECT_EQ(fixture_log(), "");
    expect_host_intact(m_);
}

// ---- modules already in the process -------------------------------------------------------

TEST_F(Plugins, AModuleTheHostHasLoadedIsNotRegisteredAgain) {
    const std::string path = fixture_copy("fx_host", ovtest::scratch_dir(), "in_use");
    HMODULE held = LoadLibraryA(path.c_str());
    ASSERT_NE(held, nullptr);
    clear_fixture_log();
    EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 0);
    EXPECT_EQ(m_.writes(),
              (Writes{{"LastError", "The NBP module \"" + path + "\" is in use by this process and cannot be inspected"},
                      {"R", "False"}}));
    EXPECT_EQ(fixture_log(), "") << "nothing of the loaded module was called";
    {
        // The same file spelt otherwise: relative, in other letter case.
        const std::string dir = path.substr(0, path.rfind('\\'));
        ovtest::CurrentDirectory here(dir + "\\..");
        const std::string other = dir.substr(dir.rfind('\\') + 1) + "\\IN_USE.NBR";
        m_.clear();
        EXPECT_EQ(m_.run("ovNbpActions", {other, "Act", "N", "S"}), 0);
        EXPECT_EQ(m_.writes(), (Writes{{"N", "0"},
                                      {"LastError", "The NBP module \"" + other +
                                                        "\" is in use by this process and cannot be inspected"},
                                      {"S", "False"}}));
        EXPECT_EQ(fixture_log(), "");
    }
    EXPECT_EQ(GetModuleHandleA(path.c_str()), held) << "still loaded for its host";
    FreeLibrary(held);
    EXPECT_FALSE(module_loaded(path)) << "the inspection kept no reference";
    expect_host_intact(m_);
}

TEST_F(Plugins, ALibraryInUseWithoutThePlugInFunctionsLacksTheProcedures) {
    // A system library the process uses, and a fixture without registration that the host
    // has loaded: neither is a plug-in in use, both answer as any such library, and stay loaded.
    char system_library[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA("kernel32.dll"), system_library, MAX_PATH);
    const std::string fixture_in_use = fixture_copy("fx_noregister", ovtest::scratch_dir(), "noregister_in_use");
    HMODULE held = LoadLibraryA(fixture_in_use.c_str());
    ASSERT_NE(held, nullptr);
    for (const std::string& path : {std::string(system_library), fixture_in_use}) {
        SCOPED_TRACE(path);
        m_.clear();
        clear_fixture_log();
        EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 0);
        EXPECT_EQ(m_.writes(), (Writes{{"LastError", "Cannot get NBP module procedures"}, {"R", "False"}}));
        m_.clear();
        EXPECT_EQ(m_.run("ovNbpActions", {path, "Act", "N", "S"}), 0);
        EXPECT_EQ(m_.writes(), (Writes{{"N", "0"}, {"LastError", "Cannot get NBP module procedures"}, {"S", "False"}}));
        EXPECT_EQ(fixture_log(), "");
        EXPECT_TRUE(module_loaded(path));
    }
    FreeLibrary(held);
    EXPECT_FALSE(module_loaded(fixture_in_use)) << "the inspection kept no reference";
    expect_host_intact(m_);
}

struct IdentityTag {};

TEST_F(Plugins, WhenTheFileOfAModuleInTheProcessCannotBeAskedNothingIsLoaded) {
    // The loader has a module for the path: only the two files' identities tell whether it is
    // this file. Unknown, the module loads nothing rather than risk registering a module in
    // use again.
    const std::string held_path = fixture_copy("fx_host", ovtest::scratch_dir(), "held_unknown");
    HMODULE held = LoadLibraryA(held_path.c_str());
    ASSERT_NE(held, nullptr);
    clear_fixture_log();
    ovtest::Recorder<IdentityTag, BOOL(HANDLE, LPBY_HANDLE_FILE_INFORMATION)> identity(
        m_.host().module(), "kernel32.dll", "GetFileInformationByHandle", FALSE, ERROR_ACCESS_DENIED);
    ASSERT_TRUE(identity.ok());
    EXPECT_EQ(m_.run("ovNbpName", {held_path, "R"}), 0);
    EXPECT_EQ(m_.writes(), (Writes{{"LastError", ovtest::system_text(ERROR_ACCESS_DENIED)}, {"R", "False"}}));
    EXPECT_GE(identity.count(), 1u);
    EXPECT_EQ(fixture_log(), "");
    EXPECT_EQ(GetModuleHandleA(held_path.c_str()), held);
    // A file the loader has no module for is loaded without asking any identity.
    const std::size_t asked = identity.count();
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpName", {fixture("fx_stdcall"), "R"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"R", "fx_stdcall"}}));
    EXPECT_EQ(identity.count(), asked);
    FreeLibrary(held);
    EXPECT_FALSE(module_loaded(held_path));
}

TEST_F(Plugins, AnotherFileOfTheSameNameAsAModuleInUseIsInspectedLikeAnyOther) {
    const std::string dir = ovtest::scratch_dir();
    const std::string held_dir = dir + "\\held", other_dir = dir + "\\other";
    CreateDirectoryA(held_dir.c_str(), nullptr);
    CreateDirectoryA(other_dir.c_str(), nullptr);
    const std::string held_path = fixture_copy("fx_host", held_dir, "same");
    const std::string other_path = fixture_copy("fx_stdcall", other_dir, "same");
    HMODULE held = LoadLibraryA(held_path.c_str());
    ASSERT_NE(held, nullptr);
    clear_fixture_log();
    EXPECT_EQ(m_.run("ovNbpName", {other_path, "R"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"R", "fx_stdcall"}}));
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpActions", {other_path, "Act", "N", "S"}), 1);
    EXPECT_EQ(m_.writes(), fixture_actions());
    const std::string log = fixture_log();
    EXPECT_NE(log.find("register fx_stdcall stdcall"), std::string::npos) << log;
    EXPECT_EQ(log.find("fx_host"), std::string::npos) << "the module in use was not called: " << log;
    // And the one in use is still refused.
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpName", {held_path, "R"}), 0);
    EXPECT_EQ(m_.var("LastError"),
              "The NBP module \"" + held_path + "\" is in use by this process and cannot be inspected");
    EXPECT_EQ(GetModuleHandleA(held_path.c_str()), held);
    FreeLibrary(held);
    EXPECT_FALSE(module_loaded(held_path));
    expect_host_intact(m_);
}

TEST_F(Plugins, ABareNameTheLoaderAnswersWithAModuleInUseIsNotRegisteredAgain) {
    // The current folder holds another file of the name; the loader answers a bare name with
    // the module of that base name it has loaded from elsewhere, whatever the folder holds.
    const std::string dir = ovtest::scratch_dir();
    const std::string held_dir = dir + "\\bare_held", here_dir = dir + "\\bare_here";
    CreateDirectoryA(held_dir.c_str(), nullptr);
    CreateDirectoryA(here_dir.c_str(), nullptr);
    const std::string held_path = fixture_copy("fx_host", held_dir, "bare");
    fixture_copy("fx_stdcall", here_dir, "bare");
    HMODULE held = LoadLibraryA(held_path.c_str());
    ASSERT_NE(held, nullptr);
    clear_fixture_log();
    {
        ovtest::CurrentDirectory here(here_dir);
        EXPECT_EQ(m_.run("ovNbpName", {"bare.nbr", "R"}), 0);
    }
    EXPECT_EQ(m_.writes(),
              (Writes{{"LastError", "The NBP module \"bare.nbr\" is in use by this process and cannot be inspected"},
                      {"R", "False"}}));
    EXPECT_EQ(fixture_log(), "") << "nothing of either module was called";
    EXPECT_EQ(GetModuleHandleA(held_path.c_str()), held);
    FreeLibrary(held);
    EXPECT_FALSE(module_loaded(held_path)) << "the inspection kept no reference";
    expect_host_intact(m_);
}

TEST_F(Plugins, ThisModulesOwnFileAnswersWithItsOwnIdentityAndCatalogue) {
    const std::string path = ovtest::module_path();
    EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 1);
    EXPECT_EQ(m_.run("ovNbpAuthor", {path, "A"}), 1);
    EXPECT_EQ(m_.run("ovNbpHint", {path, "H"}), 1);
    EXPECT_EQ(m_.writes(), (Writes{{"R", ovtest::kTitle}, {"A", ovtest::kPublisher}, {"H", ovtest::kHint}}));
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpActions", {path, "A", "N", "S"}), 1);
    const Writes w = m_.writes();
    ASSERT_EQ(w.size(), 1u + 135u * 4u + 1u);
    EXPECT_EQ(w.front(), (std::pair<std::string, std::string>{"N", "0"}));
    EXPECT_EQ(w.back(), (std::pair<std::string, std::string>{"N", "135"}));
    const Writes first(w.begin() + 1, w.begin() + 5);
    EXPECT_EQ(first, (Writes{{"0A0", "ovStartsStr"}, {"0A1", "Find if a text begin with another text."},
                             {"0A2", "Strings"}, {"0A3", "3"}}));
    // Every action as the host received it at registration, in order, with its heading.
    std::string category;
    std::size_t at = 1;
    for (const auto& e : m_.host().catalogue) {
        if (e.number == 0) {
            category = e.name;
            continue;
        }
        const std::string n = std::to_string(at / 4);
        SCOPED_TRACE(e.name);
        ASSERT_LT(at + 3, w.size());
        EXPECT_EQ(w[at++], (std::pair<std::string, std::string>{n + "A0", e.name}));
        EXPECT_EQ(w[at++], (std::pair<std::string, std::string>{n + "A1", e.hint}));
        EXPECT_EQ(w[at++], (std::pair<std::string, std::string>{n + "A2", category}));
        EXPECT_EQ(w[at++], (std::pair<std::string, std::string>{n + "A3", std::to_string(e.count)}));
    }
    // The host's callbacks are still the host's.
    expect_host_intact(m_);
    m_.host().catalogue.clear();
    m_.host().register_plugin();
    EXPECT_EQ(m_.host().catalogue.size(), 151u);
}

TEST_F(Plugins, ACopyOfThisModuleIsInspectedLikeAnyOtherPlugIn) {
    // Another file: loaded as a second instance of its own, which registers for real.
    const std::string copy = ovtest::scratch_dir() + "\\copy.nbr";
    ASSERT_TRUE(CopyFileA(ovtest::module_path().c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(m_.run("ovNbpName", {copy, "R"}), 1);
    EXPECT_EQ(m_.var("R"), ovtest::kTitle);
    m_.clear();
    EXPECT_EQ(m_.run("ovNbpActions", {copy, "A", "N", "S"}), 1);
    const Writes w = m_.writes();
    ASSERT_EQ(w.size(), 1u + 135u * 4u + 1u);
    EXPECT_EQ(w.back(), (std::pair<std::string, std::string>{"N", "135"}));
    EXPECT_EQ(w[w.size() - 5], (std::pair<std::string, std::string>{"134A0", "ovColorUnderCursor"}));
    EXPECT_EQ(w[w.size() - 3], (std::pair<std::string, std::string>{"134A2", "Colors"}));
    EXPECT_EQ(w[w.size() - 2], (std::pair<std::string, std::string>{"134A3", "1"}));
    EXPECT_FALSE(module_loaded(copy));
    expect_host_intact(m_);
}

// ---- memory rules ---------------------------------------------------------------------------

struct GlobalFreeTag {};

// The blocks the fixture wrote into the out-parameters, as it noted them.
std::vector<std::uintptr_t> handed_back_blocks() {
    const std::string log = fixture_log();
    const std::size_t at = log.find("blocks ");
    unsigned a = 0, b = 0, c = 0;
    if (at == std::string::npos || std::sscanf(log.c_str() + at, "blocks %x %x %x", &a, &b, &c) != 3) return {};
    return {a, b, c};
}

// A block the module under test frees, what it held then, and whether the inspected file
// was still loaded.
struct Freed {
    std::uintptr_t block;
    std::string text;
    bool while_loaded;
    bool operator==(const Freed&) const = default;
};

TEST_F(Plugins, TheTextsTheModuleHandsBackAreReleasedAfterItsUnloading) {
    const std::string path = fixture("fx_host");
    ovtest::Recorder<GlobalFreeTag, HGLOBAL(HGLOBAL)> frees(m_.host().module(), "kernel32.dll", "GlobalFree");
    ASSERT_TRUE(frees.ok());
    std::vector<Freed> freed;
    frees.answers([&](HGLOBAL block) {
        freed.push_back({reinterpret_cast<std::uintptr_t>(block), static_cast<const char*>(block), module_loaded(path)});
        return frees.original()(block);
    });
    EXPECT_EQ(m_.run("ovNbpName", {path, "R"}), 1);
    EXPECT_EQ(m_.var("R"), "fx_host");
    // The fixture freed the three empty blocks it was given (it found them to be global
    // memory) and handed over three of its own, which the host releases: so does the module,
    // each once, after the library is gone, with the text it was read from.
    const std::vector<std::uintptr_t> blocks = handed_back_blocks();
    ASSERT_EQ(blocks.size(), 3u) << fixture_log();
    EXPECT_EQ(freed, (std::vector<Freed>{{blocks[0], "fx_host", false},
                                         {blocks[1], "Fixture Author", false},
                                         {blocks[2], "fx_host hint", false}}));
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

TEST_F(Plugins, TextsAModuleKeepsAsItsOwnAreNeverFreedByTheInspection) {
    // A buffer in its image for the title, and two blocks it frees itself at its unloading.
    const std::string path = fixture("fx_keeps_texts");
    ovtest::Recorder<GlobalFreeTag, HGLOBAL(HGLOBAL)> frees(m_.host().module(), "kernel32.dll", "GlobalFree");
    ASSERT_TRUE(frees.ok());
    frees.passes_through();
    EXPECT_EQ(m_.run("ovNbpHint", {path, "R"}), 1);
    EXPECT_EQ(m_.var("R"), "fx_keeps_texts hint");
    const std::vector<std::uintptr_t> blocks = handed_back_blocks();
    ASSERT_EQ(blocks.size(), 3u) << fixture_log();
    EXPECT_EQ(frees.count(), 0u);
    const std::string log = fixture_log();
    for (int i = 1; i < 3; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "frees its own block %p: done", reinterpret_cast<void*>(blocks[i]));
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
    EXPECT_FALSE(module_loaded(path));
}

TEST_F(Plugins, AnOutParameterLeftUntouchedHasItsEmptyBlockReleased) {
    ovtest::Recorder<GlobalFreeTag, HGLOBAL(HGLOBAL)> frees(m_.host().module(), "kernel32.dll", "GlobalFree");
    ASSERT_TRUE(frees.ok());
    frees.passes_through();
    EXPECT_EQ(m_.run("ovNbpAuthor", {fixture("fx_nohint"), "R"}), 1);
    EXPECT_EQ(m_.var("R"), "Fixture Author");
    const std::vector<std::uintptr_t> blocks = handed_back_blocks();
    ASSERT_EQ(blocks.size(), 3u) << fixture_log();
    // The hint still held the module's own empty block: that one is freed, and the two texts
    // handed over.
    ASSERT_EQ(frees.count(), 3u);
    const auto freed = reinterpret_cast<std::uintptr_t>(std::get<0>(frees.call(0)));
    EXPECT_NE(freed, blocks[0]);
    EXPECT_NE(freed, blocks[1]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(std::get<0>(frees.call(1))), blocks[0]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(std::get<0>(frees.call(2))), blocks[1]);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

}  // namespace
