// Every example of the author's reference, run through the stand-in host against the module:
// the variables it writes, the script lines it sends, its answer and the files it leaves must
// be what the entry says. The examples come from the reference's own build
// (tools/reference.py writes them beside the HTML page). Examples whose action shows a dialog
// are closed by a driver thread as a user would; the power actions run with their system call
// recorded instead of made. Windows, dialogs and the mouse: OV_TEST_USES_DESKTOP.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <map>
#include <optional>

#include "dialog_driver.h"
#include "ovtest.h"
#include "recorder.h"
#include "resources/version.h"
#include "system_input.h"

#include <commctrl.h>

namespace {

std::string windows_path(std::string p) {
    if (!p.empty() && p[0] == '/') {
        p = "Z:" + p;
        for (char& c : p)
            if (c == '/') c = '\\';
    }
    return p;
}

struct Example {
    std::string action, at, title;
    std::vector<std::string> lines;
};

std::vector<Example> read_examples() {
    std::ifstream in(windows_path(OV_REFERENCE_EXAMPLES), std::ios::binary);
    std::vector<Example> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("example ", 0) == 0) {
            std::istringstream head(line.substr(8));
            Example e;
            head >> e.action >> e.at;
            std::getline(head, e.title);
            out.push_back(e);
        } else if (line != "end" && !out.empty()) {
            out.back().lines.push_back(line);
        }
    }
    return out;
}

// Actions whose examples wait for the action to be built: run, reported, not yet held.
std::set<std::string> read_pending() {
    std::ifstream in(windows_path(OV_PENDING_EXAMPLES), std::ios::binary);
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
        if (!line.empty() && line[0] != '#') names.insert(line);
    }
    return names;
}

// The escapes of the entries: \r \n \t \" \\ \xNN; any other backslash stands for itself, so
// that paths read as written.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = i + 1 < s.size() ? s[i + 1] : 0;
        bool hex = c == 'x' && i + 3 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 3]));
        if (s[i] != '\\' || !(c == 'r' || c == 'n' || c == 't' || c == '"' || c == '\\' || hex)) {
            out += s[i];
            continue;
        }
        ++i;
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (hex) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += c;
    }
    return out;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string regex_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string var_key(std::string n) {
    if (n.size() >= 2 && n.front() == '[' && n.back() == ']') n = n.substr(1, n.size() - 2);
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

std::string shown(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 32) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else out += static_cast<char>(c);
    }
    return out;
}

std::int32_t g_last_answer = 0;
void remember_answer(nbhost::Host&, const nbhost::CatalogueEntry&, std::int32_t result, std::size_t) {
    g_last_answer = result;
}

struct Expected {
    bool script = false;  // a script line the module sends, else a variable write
    std::string name, value;
    bool pattern = false;
    bool any = false;  // "...": any number of writes
};

bool same_write(const Expected& w, const Expected& g) {
    if (w.script != g.script || (!w.script && var_key(w.name) != var_key(g.name))) return false;
    return w.pattern ? std::regex_search(g.value, std::regex(w.value)) : w.value == g.value;
}

// Expected writes with "..." among them against what was written, in order.
bool matches(const std::vector<Expected>& want, std::size_t i, const std::vector<Expected>& got, std::size_t j) {
    if (i == want.size()) return j == got.size();
    if (want[i].any) {
        for (std::size_t k = j; k <= got.size(); ++k)
            if (matches(want, i + 1, got, k)) return true;
        return false;
    }
    return j < got.size() && same_write(want[i], got[j]) && matches(want, i + 1, got, j + 1);
}

// The system calls an example may have recorded instead of made. Whatever an example says,
// nothing it runs may end the session, switch the machine off, put it to sleep or switch the
// display off: ExitWindowsEx, SetSuspendState and the display's power message are recorded
// for every example, and an example is not run when they cannot be.
struct ExitTag {};
struct SuspendTag {};
struct ShutdownAllowedTag {};
struct SendTag {};
struct Recorders {
    std::optional<ovtest::Recorder<ExitTag, BOOL(UINT, DWORD)>> exit;
    std::optional<ovtest::Recorder<SuspendTag, BOOLEAN(BOOLEAN, BOOLEAN, BOOLEAN)>> suspend;
    std::optional<ovtest::Recorder<ShutdownAllowedTag, BOOLEAN()>> shutdown_allowed;
    std::optional<ovtest::Recorder<SendTag, LRESULT(HWND, UINT, WPARAM, LPARAM)>> send;
    std::vector<std::string> others;  // recorded calls other than ExitWindowsEx, in order

    bool guard(HMODULE m) {
        exit.emplace(m, "user32.dll", "ExitWindowsEx", TRUE);
        suspend.emplace(m, "powrprof.dll", "SetSuspendState", TRUE);
        send.emplace(m, "user32.dll", "SendMessageA");
        if (!exit->ok() || !suspend->ok() || !send->ok()) return false;
        suspend->answers([this](BOOLEAN h, BOOLEAN f, BOOLEAN w) -> BOOLEAN {
            others.push_back("SetSuspendState(" + std::to_string(h) + ", " + std::to_string(f) + ", " +
                             std::to_string(w) + ")");
            return TRUE;
        });
        send->answers([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_MONITORPOWER) {
                others.push_back("SendMessageA(WM_SYSCOMMAND, SC_MONITORPOWER, " + std::to_string(lp) + ")");
                return 0;
            }
            return send->original()(w, msg, wp, lp);
        });
        return true;
    }

    // "given recorder NAME": the guard records the first three already.
    bool add(HMODULE m, const std::string& name) {
        if (name == "ExitWindowsEx" || name == "SetSuspendState" || name == "SendMessageA") return true;
        if (name == "IsPwrShutdownAllowed")
            return shutdown_allowed.emplace(m, "powrprof.dll", "IsPwrShutdownAllowed", TRUE).ok();
        return false;
    }
    // Every recorded call as "Name(a, b)": ExitWindowsEx first, then the others in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        if (exit)
            for (const auto& [flags, reason] : exit->calls())
                out.push_back("ExitWindowsEx(" + std::to_string(flags) + ", " + std::to_string(reason) + ")");
        out.insert(out.end(), others.begin(), others.end());
        return out;
    }
};

bool in_front(HWND form, unsigned ms) {
    for (unsigned waited = 0; GetForegroundWindow() != form; waited += 10) {
        if (waited >= ms) return false;
        Sleep(10);
    }
    return true;
}

// "drag X1 Y1 X2 Y2 enter" or "escape" on the form once it is in front. A form that the
// input did not close is closed (the system's close is Cancel), so that a failing example
// fails instead of waiting for a user; `closed_by_test` tells.
void act_on_area(HWND form, const std::string& steps, bool* closed_by_test) {
    if (!in_front(form, 3000)) {
        SetForegroundWindow(form);
        in_front(form, 2000);
    }
    std::istringstream words(steps);
    for (std::string w; words >> w;) {
        if (w == "drag") {
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            words >> x1 >> y1 >> x2 >> y2;
            ovtest::input::drag(x1, y1, x2, y2);
        } else if (w == "enter") {
            ovtest::input::press(VK_RETURN);
        } else if (w == "escape") {
            ovtest::input::press(VK_ESCAPE);
        }
    }
    for (int waited = 0; IsWindow(form) && IsWindowVisible(form); waited += 10) {
        if (waited >= 5000) {
            *closed_by_test = true;
            PostMessageA(form, WM_CLOSE, 0, 0);
            break;
        }
        Sleep(10);
    }
}

// A harmless program running under a name of the example's: a copy of the command
// interpreter waiting on a pipe that never sends. It inherits that pipe alone (never the test's
// output, which CTest waits on), lives in a job that ends it if the test dies, and is ended at
// the latest with the example.
class WaitingProgram {
public:
    WaitingProgram(const std::string& folder, const std::string& name) {
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, MAX_PATH);
        const std::string path = folder + "\\" + name;
        if (!ovtest::exists(path) && !CopyFileA((std::string(system) + "\\cmd.exe").c_str(), path.c_str(), FALSE))
            return;
        for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
            SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, 0);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&read_, &write_, &inherit, 0)) return;
        SetHandleInformation(write_, HANDLE_FLAG_INHERIT, 0);
        job_ = CreateJobObjectA(nullptr, nullptr);
        if (job_) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
            limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limit, sizeof limit);
        }
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = read_;
        std::string command = "\"" + path + "\" /q /k";
        if (CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                           nullptr, folder.c_str(), &si, &pi_)) {
            if (job_) AssignProcessToJobObject(job_, pi_.hProcess);
            ResumeThread(pi_.hThread);
            WaitForInputIdle(pi_.hProcess, 2000);
        }
    }
    ~WaitingProgram() {
        if (pi_.hProcess) {
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
            WaitForSingleObject(pi_.hProcess, 5000);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
        if (job_) CloseHandle(job_);
        if (read_) CloseHandle(read_);
        if (write_) CloseHandle(write_);
    }
    bool running() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
    // True once the program has ended, within two seconds.
    bool ended() const { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 2000) == WAIT_OBJECT_0; }
    WaitingProgram(const WaitingProgram&) = delete;
    WaitingProgram& operator=(const WaitingProgram&) = delete;

private:
    HANDLE read_ = nullptr, write_ = nullptr, job_ = nullptr;
    PROCESS_INFORMATION pi_{};
};

// {system N} in an expected value: the system's message for error code N.
std::string with_system_texts(std::string s) {
    static const std::regex code(R"(\{system (\d+)\})");
    std::smatch m;
    while (std::regex_search(s, m, code))
        s = m.prefix().str() + ovtest::system_text(static_cast<DWORD>(std::stoul(m[1]))) + m.suffix().str();
    return s;
}

// Runs one example in its own folder; returns every way the module differed from the entry.
std::vector<std::string> run_example(const Example& ex) {
    std::vector<std::string> diff;
    const std::string folder = ovtest::scratch_dir();
    ovtest::CurrentDirectory cd(folder);
    auto in_folder = [&](const std::string& s) { return replace_all(s, "[Folder]", folder); };

    ovtest::Loaded loaded;
    nbhost::Host& host = loaded.host();
    host.set("Folder", folder);
    host.set("Plugins", windows_path(OV_PLUGIN_DIR));
    host.set("Help", windows_path(OV_HELP_DIR));
    host.on_action = &remember_answer;

    std::vector<std::string> script;
    std::vector<Expected> expected;
    std::vector<std::pair<std::string, std::string>> files;  // "=" or "~" before the content
    std::int32_t want_answer = 1;
    std::string dialog;  // "ok" or "cancel": the dialog the action shows is closed so
    std::string area;    // what the user does on the screen-area form
    Recorders recorders;
    if (!recorders.guard(host.module()))
        return {"the calls that end the session, the machine's power or the display cannot be recorded: not run"};
    std::vector<std::string> want_calls;
    std::vector<std::unique_ptr<WaitingProgram>> programs;
    bool want_ended = false;
    static const std::regex write_line(R"(^([\w\[\]]+)\s+(=|~)(?:\s(.*))?$)");
    for (const std::string& line : ex.lines) {
        std::smatch m;
        if (line.rfind("given ", 0) == 0) {
            std::string rest = line.substr(6);
            std::size_t eq = rest.find(" = ");
            std::string key = eq == std::string::npos ? rest : rest.substr(0, eq);
            std::string value = eq == std::string::npos ? "" : in_folder(unescape(rest.substr(eq + 3)));
            if (rest == "windows") host.create_windows();
            else if (rest == "foreground") {
                // The publication's window in front, as when the user works in it.
                host.create_windows();
                ShowWindow(host.workform(), SW_SHOW);
                SetForegroundWindow(host.workform());
                for (int waited = 0; GetForegroundWindow() != host.workform() && waited < 2000; waited += 10) Sleep(10);
            }
            else if (key.rfind("handle ", 0) == 0) {
                host.create_windows();
                host.set(key.substr(7), std::to_string(reinterpret_cast<std::uintptr_t>(host.workform())));
            } else if (key.rfind("process ", 0) == 0) {
                programs.push_back(std::make_unique<WaitingProgram>(folder, key.substr(8)));
                if (!programs.back()->running()) diff.push_back("cannot start " + key.substr(8));
            } else if (key.rfind("recorder ", 0) == 0) {
                if (!recorders.add(host.module(), key.substr(9))) diff.push_back("cannot record " + key.substr(9));
            }
            else if (key.rfind("file ", 0) == 0) ovtest::write_file(folder + "\\" + key.substr(5), value);
            else if (key == "subroutines") host.subroutines = value;
            else if (eq != std::string::npos) host.set(key, value);
            else diff.push_back("cannot read: " + line);
        } else if (line.rfind(">", 0) == 0) {
            script.push_back(line.substr(1));
        } else if (line.rfind("script:", 0) == 0 || line.rfind("script matches:", 0) == 0) {
            Expected e;
            e.script = true;
            e.pattern = line[6] == ' ';
            std::size_t colon = line.find(':') + 1;
            std::size_t start = line.find_first_not_of(' ', colon);
            std::string text = start == std::string::npos ? "" : line.substr(start);
            e.value = e.pattern ? replace_all(text, "[Folder]", regex_escape(folder)) : in_folder(unescape(text));
            expected.push_back(e);
        } else if (line.rfind("answer ", 0) == 0) {
            want_answer = std::stoi(line.substr(7));
        } else if (line.rfind("file ", 0) == 0 || line.rfind("nofile ", 0) == 0) {
            bool none = line[0] == 'n';
            std::string rest = line.substr(none ? 7 : 5);
            std::size_t op = rest.find(' ');
            if (none) files.push_back({rest, "!"});
            else files.push_back({rest.substr(0, op), op == std::string::npos ? "=" : rest.substr(op + 1)});
        } else if (line.rfind("not run:", 0) == 0) {
            return {};
        } else if (line.rfind("dialog:", 0) == 0) {
            dialog = line.substr(line.find_first_not_of(' ', 7));
        } else if (line == "ended") {
            want_ended = true;
        } else if (line.rfind("area:", 0) == 0) {
            area = line.substr(5);
        } else if (line.rfind("called ", 0) == 0) {
            want_calls.push_back(line.substr(7));
        } else if (line == "...") {
            Expected e;
            e.any = true;
            expected.push_back(e);
        } else if (std::regex_match(line, m, write_line)) {
            Expected e;
            e.name = m[1];
            e.pattern = m[2] == "~";
            e.value = e.pattern ? replace_all(m[3].str(), "[Folder]", regex_escape(folder))
                                : with_system_texts(in_folder(unescape(m[3])));
            expected.push_back(e);
        } else {
            diff.push_back("cannot read: " + line);
        }
    }

    host.clear_events();
    std::optional<ovtest::DialogDriver> driver;
    bool dialog_stayed = false;
    if (!dialog.empty())
        driver.emplace([dialog, &dialog_stayed](HWND d) {
            dialog == "ok" ? ovtest::post_ok(d) : ovtest::post_cancel(d);
            // A dialog that OK leaves open (it asks something more) is cancelled: the example
            // fails instead of waiting for a user.
            for (int waited = 0; IsWindow(d) && IsWindowVisible(d); waited += 10) {
                if (waited >= 5000) {
                    dialog_stayed = true;
                    ovtest::post_cancel(d);
                    break;
                }
                Sleep(10);
            }
        });
    bool area_closed_by_test = false;
    if (!area.empty())
        driver.emplace([area, &area_closed_by_test](HWND form) { act_on_area(form, area, &area_closed_by_test); },
                       "TScreenAreaForm", 10000);
    for (const std::string& line : script) {
        std::string error;
        g_last_answer = -1;
        if (!host.run_line(line, &error)) diff.push_back("the host cannot run '" + line + "': " + error);
    }
    if (driver) {
        driver->join();
        if (!driver->found()) diff.push_back("no window appeared for the user's part (" + dialog + area + ")");
        if (dialog_stayed) diff.push_back("the dialog stayed open after " + dialog + "; the test cancelled it");
        if (area_closed_by_test) diff.push_back("the form stayed open after the user's part; the test closed it");
    }
    for (const auto& p : programs)
        if (want_ended && !p->ended()) diff.push_back("a program the example started is still running");
    if (recorders.calls() != want_calls) {
        std::string got_calls;
        for (const auto& c : recorders.calls()) got_calls += " " + c;
        diff.push_back("the system calls were" + (got_calls.empty() ? std::string(" none") : got_calls));
    }
    if (g_last_answer != want_answer)
        diff.push_back("answered " + std::to_string(g_last_answer) + ", the entry says " + std::to_string(want_answer));

    std::vector<Expected> got;
    for (const nbhost::Event& e : host.events) {
        if (e.kind == nbhost::Event::SetVar) got.push_back({false, e.name, e.value});
        if (e.kind == nbhost::Event::PlayScript) got.push_back({true, "", e.name});
    }
    auto describe = [](const Expected& e) {
        return e.script ? "script: " + shown(e.value) : e.name + " = " + shown(e.value);
    };
    bool wildcard = false;
    for (const auto& e : expected) wildcard = wildcard || e.any;
    if (wildcard) {
        if (!matches(expected, 0, got, 0)) {
            std::string all;
            for (const auto& g : got) all += "\n    " + describe(g);
            diff.push_back("the writes do not match the entry; they were:" + all);
        }
        expected.clear();
        got.clear();
    }
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        if (i >= got.size()) {
            diff.push_back("missing write " + std::to_string(i + 1) + ": " + describe(expected[i]));
            continue;
        }
        if (i >= expected.size()) {
            diff.push_back("unexpected write " + std::to_string(i + 1) + ": " + describe(got[i]));
            continue;
        }
        const Expected& w = expected[i];
        const Expected& g = got[i];
        if (!same_write(w, g))
            diff.push_back("write " + std::to_string(i + 1) + " is '" + describe(g) + "', the entry says '" +
                           (w.pattern ? (w.script ? "script" : w.name) + " ~ " + w.value : describe(w)) + "'");
    }
    for (const auto& [name, want] : files) {
        std::string path = folder + "\\" + name;
        if (want == "!") {
            if (ovtest::exists(path)) diff.push_back("the file " + name + " is there, the entry says it is not");
            continue;
        }
        if (!ovtest::exists(path)) {
            diff.push_back("no file " + name);
            continue;
        }
        std::string content = ovtest::read_file(path);
        bool pattern = want.rfind("~ ", 0) == 0;
        std::string value = want.size() > 2 ? want.substr(2) : "";
        bool same = pattern ? std::regex_search(content, std::regex(value)) : content == in_folder(unescape(value));
        if (!same) diff.push_back("the file " + name + " holds '" + shown(content) + "', the entry says '" + want + "'");
    }
    return diff;
}

TEST(Reference, EveryExampleDoesWhatItsEntrySays) {
    ovtest::Watchdog watchdog(300);
    std::vector<Example> examples = read_examples();
    std::set<std::string> pending = read_pending();
    ASSERT_GE(examples.size(), 135u) << "the reference's examples were not built";

    std::set<std::string> actions;
    ovtest::Loaded probe;
    for (const auto& e : probe.host().catalogue)
        if (e.number > 0) actions.insert(e.name);
    for (const std::string& p : pending) EXPECT_TRUE(actions.count(p)) << "pending-examples names no action: " << p;

    int run = 0, not_run = 0;
    std::vector<std::string> pending_report, pending_pass;
    for (const Example& ex : examples) {
        SCOPED_TRACE(ex.at + " " + ex.action + ": " + ex.title);
        bool manual = false, dialog = false;
        for (const auto& l : ex.lines) {
            manual = manual || l.rfind("not run:", 0) == 0;
            dialog = dialog || l.rfind("dialog:", 0) == 0 || l.rfind("area:", 0) == 0;
        }
        if (manual) {
            ++not_run;
            continue;
        }
        // An action not built yet shows no dialog: its driver would only wait.
        if (dialog && pending.count(ex.action)) continue;
        std::vector<std::string> diff = run_example(ex);
        if (pending.count(ex.action)) {
            if (diff.empty()) pending_pass.push_back(ex.action + " (" + ex.at + ")");
            for (const auto& d : diff) pending_report.push_back(ex.at + " " + ex.action + ": " + d);
            continue;
        }
        ++run;
        for (const auto& d : diff) ADD_FAILURE() << d;
    }
    std::printf("reference examples: %d run and held, %d marked not run, %zu actions pending\n", run, not_run,
                pending.size());
    if (!pending.empty()) {
        std::printf("\n**** PENDING EXAMPLES (actions not built yet; listed in docs/pending-examples.txt) ****\n");
        for (const auto& p : pending) std::printf("  pending: %s\n", p.c_str());
        for (const auto& r : pending_report) std::printf("  differs: %s\n", r.c_str());
        for (const auto& p : pending_pass) std::printf("  NOW HOLDS, take it off the pending list: %s\n", p.c_str());
        std::printf("****\n\n");
    }
}

}  // namespace

namespace {

// The file's properties show the version the release package is named after.
TEST(Release, VersionResourceShowsTheModulesVersion) {
    std::string path = ovtest::module_path();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version resource in " << path;
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(OV_VERSION_MAJOR << 16 | OV_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(OV_VERSION_PATCH << 16 | OV_VERSION_BUILD));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    for (const char* key : {"FileVersion", "ProductVersion"}) {
        char* text = nullptr;
        std::string query = std::string("\\StringFileInfo\\040904E4\\") + key;
        ASSERT_TRUE(VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &len)) << key;
        EXPECT_STREQ(text, OV_VERSION_TEXT) << key;
    }
}

}  // namespace

namespace {

// The compiled help file: its directory as the ITSF format lays it out, read here byte for
// byte, and the system's help viewer showing its contents tree, its index and its search.

std::uint64_t le(const std::string& b, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
    return v;
}

// A variable-length number of the directory: seven bits a byte, the high bit says more follow.
std::uint64_t encint(const std::string& b, std::size_t& at) {
    std::uint64_t v = 0;
    for (;;) {
        unsigned char c = static_cast<unsigned char>(b.at(at++));
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80)) return v;
    }
}

struct ChmEntry {
    std::uint64_t section, offset, length;
};

// Every name of the file's directory (the listing chunks, "PMGL"), or a reason it is not one.
std::map<std::string, ChmEntry> chm_directory(const std::string& b, std::string* why) {
    std::map<std::string, ChmEntry> names;
    if (b.size() < 0x60 || b.compare(0, 4, "ITSF") != 0) {
        *why = "no ITSF header";
        return names;
    }
    std::size_t dir = static_cast<std::size_t>(le(b, 0x48, 8));
    if (b.compare(dir, 4, "ITSP") != 0) {
        *why = "no ITSP directory header";
        return names;
    }
    std::size_t chunk = static_cast<std::size_t>(le(b, dir + 0x10, 4));
    std::size_t header = static_cast<std::size_t>(le(b, dir + 0x08, 4));
    std::size_t chunks = static_cast<std::size_t>(le(b, dir + 0x2C, 4));
    for (std::size_t k = 0; k < chunks; ++k) {
        std::size_t at = dir + header + k * chunk;
        if (b.compare(at, 4, "PMGL") != 0) continue;  // index chunks ("PMGI") repeat names
        std::size_t end = at + chunk - static_cast<std::size_t>(le(b, at + 4, 4));
        std::size_t p = at + 0x14;
        while (p < end) {
            std::size_t len = static_cast<std::size_t>(encint(b, p));
            std::string name = b.substr(p, len);
            p += len;
            ChmEntry e;
            e.section = encint(b, p);
            e.offset = encint(b, p);
            e.length = encint(b, p);
            names[name] = e;
        }
    }
    if (names.empty()) *why = "an empty directory";
    return names;
}

TEST(HelpFile, DirectoryHoldsThePagesContentsIndexAndSearch) {
    const std::string chm = windows_path(OV_REFERENCE_CHM);
    const std::string bytes = ovtest::read_file(chm);
    std::string why;
    auto names = chm_directory(bytes, &why);
    ASSERT_FALSE(names.empty()) << chm << ": " << why;
    // The pages (one per heading and the opening), the contents tree and the keyword index,
    // the system file the viewer starts from, and the full-text search index.
    for (const char* name : {"/index.htm", "/strings.htm", "/internet.htm", "/colors.htm", "/reference.css",
                             "/contents.hhc", "/keywords.hhk", "/#SYSTEM", "/#TOPICS", "/#URLSTR", "/$FIftiMain"})
        EXPECT_TRUE(names.count(name)) << chm << " holds no " << name;
    ASSERT_TRUE(names.count("/$FIftiMain"));
    EXPECT_GT(names["/$FIftiMain"].length, 1000u) << "the full-text search index is nearly empty";

}

struct Found {
    DWORD pid;
    HWND window = nullptr;
};

BOOL CALLBACK first_visible_of(HWND w, LPARAM p) {
    auto* f = reinterpret_cast<Found*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == f->pid && IsWindowVisible(w)) {
        f->window = w;
        return FALSE;
    }
    return TRUE;
}

struct Walk {
    const char* cls;
    std::vector<HWND> out;
};

BOOL CALLBACK collect_class(HWND w, LPARAM p) {
    auto* walk = reinterpret_cast<Walk*>(p);
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    if (lstrcmpiA(name, walk->cls) == 0) walk->out.push_back(w);
    return TRUE;
}

HWND window_of(DWORD pid, const char* title, unsigned ms) {
    for (unsigned waited = 0; waited < ms; waited += 50) {
        Found f{pid};
        EnumWindows(first_visible_of, reinterpret_cast<LPARAM>(&f));
        if (f.window) {
            char text[256] = {};
            GetWindowTextA(f.window, text, sizeof text);
            if (std::string(text) == title) return f.window;
        }
        Sleep(50);
    }
    return nullptr;
}

std::vector<HWND> children_of_class(HWND parent, const char* cls) {
    Walk walk{cls, {}};
    EnumChildWindows(parent, collect_class, reinterpret_cast<LPARAM>(&walk));
    return walk.out;
}

TEST(HelpFile, TheHelpViewerShowsItsContentsIndexAndSearch) {
    ovtest::Watchdog watchdog(120);
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string viewer = std::string(windows) + "\\hh.exe";
    ASSERT_TRUE(ovtest::exists(viewer)) << "no help viewer at " << viewer;
    std::string command = "\"" + viewer + "\" \"" + windows_path(OV_REFERENCE_CHM) + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(viewer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    HWND shown = window_of(pi.dwProcessId, "ovKitR reference", 30000);
    std::vector<HWND> trees, tabs;
    if (shown) {
        for (int waited = 0; waited < 10000 && (trees.empty() || tabs.empty()); waited += 100) {
            trees = children_of_class(shown, "SysTreeView32");
            tabs = children_of_class(shown, "SysTabControl32");
            Sleep(100);
        }
    }
    // The contents tree: the opening, the "How do I ..." part, the 16 headings and the 135 actions.
    LRESULT items = trees.empty() ? 0 : SendMessageA(trees[0], TVM_GETCOUNT, 0, 0);
    LRESULT pages = tabs.empty() ? 0 : SendMessageA(tabs[0], TCM_GETITEMCOUNT, 0, 0);
    // The index: the list of the navigation pane itself, one keyword an action and a heading.
    // The search: the list beside the box, after a word is typed into the box and Enter pressed.
    HWND pane = trees.empty() ? nullptr : GetParent(trees[0]);
    HWND index_list = nullptr, search_box = nullptr, search_list = nullptr;
    for (HWND w : shown ? children_of_class(shown, "SysListView32") : std::vector<HWND>{}) {
        if (GetParent(w) == pane) index_list = w;
        else {
            search_list = w;
            auto boxes = children_of_class(GetParent(w), "Edit");
            if (!boxes.empty()) search_box = boxes[0];
        }
    }
    LRESULT keywords = index_list ? SendMessageA(index_list, LVM_GETITEMCOUNT, 0, 0) : 0;
    // The Search tab, as a user reaches it: a click on the first tab, then the arrow keys.
    if (!tabs.empty()) {
        SetForegroundWindow(shown);
        RECT strip{};
        GetWindowRect(tabs[0], &strip);
        // The tabs' widths follow their captions: clicked along the strip until the Search
        // tab's page shows.
        for (int x = strip.left + 8; search_box && !IsWindowVisible(search_box) && x < strip.right; x += 16) {
            ovtest::input::mouse_to(x, strip.top + 8);
            ovtest::input::mouse_button(MOUSEEVENTF_LEFTDOWN);
            ovtest::input::mouse_button(MOUSEEVENTF_LEFTUP);
            Sleep(150);
        }
    }
    bool search_shown = search_box && IsWindowVisible(search_box);
    auto search = [&](const char* word) -> LRESULT {
        if (!search_box || !search_list) return -1;
        SendMessageA(search_box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(word));
        // Enter, as the keyboard sends it: down, the character, up.
        PostMessageA(search_box, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(search_box, WM_CHAR, '\r', 1);
        PostMessageA(search_box, WM_KEYUP, VK_RETURN, 0xC0000001);
        LRESULT found = 0;
        for (int waited = 0; waited < 5000; waited += 100) {
            Sleep(100);
            found = SendMessageA(search_list, LVM_GETITEMCOUNT, 0, 0);
            if (found > 0) break;
        }
        return found;
    };
    LRESULT base64_pages = search("Base64");
    LRESULT no_pages = search("zqxjvwk");
    if (shown) PostMessageA(shown, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_NE(shown, nullptr) << "the help viewer showed no window titled \"ovKitR reference\"";
    ASSERT_FALSE(trees.empty()) << "the viewer shows no contents tree";
    EXPECT_EQ(items, 1 + 1 + 16 + 135);
    ASSERT_FALSE(tabs.empty()) << "the viewer shows no tabs";
    EXPECT_GE(pages, 2) << "the viewer offers no index beside the contents";
    ASSERT_NE(index_list, nullptr) << "the viewer shows no index";
    EXPECT_EQ(keywords, 135 + 16) << "the index does not list every action and heading";
    ASSERT_TRUE(search_box && search_list) << "the viewer shows no search";
    EXPECT_TRUE(search_shown) << "the Search tab did not open";
    EXPECT_GE(base64_pages, 1) << "searching Base64 finds no page";
    EXPECT_EQ(no_pages, 0) << "a word on no page still finds pages";
}

}  // namespace
