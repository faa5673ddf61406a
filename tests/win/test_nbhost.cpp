// nbhost.exe from the command line: catalogue listing, one action, a script, bad use.
// OV_TEST_USES_DESKTOP (nbhost.exe shows the publication's windows and activates them, taking
// the foreground from any other program's window)
#include <cstdlib>

#include "ovtest.h"

namespace {

struct Outcome {
    DWORD exit_code = 0;
    std::string out;
};

// Runs nbhost.exe with the arguments and collects its standard output.
Outcome run_nbhost(const std::string& args) {
    Outcome r;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) return r;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    const char* exe = std::getenv("NBHOST_EXE");
    std::string cmd = std::string("\"") + (exe ? exe : "nbhost.exe") + "\" " + args;
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start " << cmd;
        CloseHandle(read);
        CloseHandle(write);
        return r;
    }
    CloseHandle(write);
    // Read while the process lives and drain what is left once it has ended; waiting for the
    // pipe to close is not enough: Wine's desktop process, started on the first window, can
    // inherit the write end and keep it open for the rest of the session.
    char buf[4096];
    for (bool ended = false; !ended;) {
        ended = WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0;
        DWORD avail = 0, got = 0;
        while (PeekNamedPipe(read, nullptr, 0, nullptr, &avail, nullptr) && avail &&
               ReadFile(read, buf, sizeof buf, &got, nullptr) && got)
            r.out.append(buf, got);
    }
    GetExitCodeProcess(pi.hProcess, &r.exit_code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(read);
    return r;
}

std::string q(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

TEST(Nbhost, ListsIdentityAndTheCatalogueUnderItsHeadings) {
    ovtest::Watchdog dog(120);
    Outcome r = run_nbhost(q(ovtest::module_path()));
    EXPECT_EQ(r.exit_code, 0u) << r.out;
    EXPECT_NE(r.out.find("Title: ovKit\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Publisher: Quillon\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("Hint: This plugin contain a miscellanea collection"), std::string::npos);
    EXPECT_NE(r.out.find("\r\nStrings\r\n    1 ovStartsStr(text, text, variable)\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("   46 ovOpenFileDialog(text, text, text, number, text, text, text, variable)"), std::string::npos);
    EXPECT_NE(r.out.find("\r\nColors\r\n"), std::string::npos);
    EXPECT_NE(r.out.find("  135 ovColorUnderCursor(variable)"), std::string::npos);
    // Headings appear in catalogue order.
    EXPECT_LT(r.out.find("\r\nStrings\r\n"), r.out.find("\r\nPublication\r\n"));
    EXPECT_LT(r.out.find("\r\nNBP Files\r\n"), r.out.find("\r\nConversions\r\n"));
}

TEST(Nbhost, RunsOneActionAndPrintsWhatItWrote) {
    ovtest::Watchdog dog(120);
    Outcome r = run_nbhost(q(ovtest::module_path()) + " ovGUIDStr MyGuid");
    EXPECT_EQ(r.exit_code, 0u) << r.out;
    EXPECT_EQ(r.out.rfind("ovGUIDStr -> 1\r\n  MyGuid = {", 0), 0u) << r.out;
}

TEST(Nbhost, RunsAScriptFile) {
    ovtest::Watchdog dog(120);
    std::string dir = ovtest::scratch_dir();
    std::string script = dir + "\\s.nbs";
    std::string dump = dir + "\\dump.txt";
    ovtest::write_file(script, "// comment\r\nSetVar \"[A]\" \"x\"\r\n\r\novGUIDStr \"[G]\"\r\nSaveVariables \"" + dump + "\"\r\n");
    Outcome r = run_nbhost(q(ovtest::module_path()) + " --script " + q(script));
    EXPECT_EQ(r.exit_code, 0u) << r.out;
    EXPECT_NE(r.out.find("ovGUIDStr -> 1\r\n  [G] = {"), std::string::npos) << r.out;
    std::string saved = ovtest::read_file(dump);
    EXPECT_NE(saved.find("A=x\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("G={"), std::string::npos) << saved;
}

TEST(Nbhost, BadUseGetsAMessageAndExitCode2) {
    ovtest::Watchdog dog(120);
    std::string dir = ovtest::scratch_dir();
    std::string not_a_dll = dir + "\\fake.nbr";
    ovtest::write_file(not_a_dll, "MZ but not really a module");
    struct Row {
        const char* what;
        std::string args;
        const char* message;
    } rows[] = {
        {"missing plug-in", q(dir + "\\none.nbr"), "plug-in file not found"},
        {"invalid plug-in", q(not_a_dll), "cannot load"},
        {"unknown action", q(ovtest::module_path()) + " ovNoSuchThing", "unknown action: ovNoSuchThing"},
        {"wrong count", q(ovtest::module_path()) + " ovGUIDStr a b", "ovGUIDStr takes 1 parameter(s), not 2"},
        {"no arguments", "", "usage: nbhost"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Outcome r = run_nbhost(row.args);
        EXPECT_EQ(r.exit_code, 2u) << r.out;
        EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out;
    }
}
