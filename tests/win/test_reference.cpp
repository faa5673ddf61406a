// Every example of the author's reference, run through the stand-in host against the module:
// the variables it writes, the script lines it sends, its answer and the files it leaves must
// be what the entry says. The examples come from the reference's own build
// (tools/reference.py writes them beside the HTML page).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ovtest.h"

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

// The escapes of the entries: \r \n \t \" \\ \xNN.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x' && i + 2 < s.size() + 1) {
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
};

// Runs one example in its own folder; returns every way the module differed from the entry.
std::vector<std::string> run_example(const Example& ex) {
    std::vector<std::string> diff;
    const std::string folder = ovtest::scratch_dir();
    ovtest::CurrentDirectory cd(folder);
    auto in_folder = [&](const std::string& s) { return replace_all(s, "[Folder]", folder); };

    ovtest::Loaded loaded;
    nbhost::Host& host = loaded.host();
    host.set("Folder", folder);
    host.on_action = &remember_answer;

    std::vector<std::string> script;
    std::vector<Expected> expected;
    std::vector<std::pair<std::string, std::string>> files;  // "=" or "~" before the content
    std::int32_t want_answer = 1;
    static const std::regex write_line(R"(^([A-Za-z_][\w\[\]]*)\s+(=|~)(?:\s(.*))?$)");
    for (const std::string& line : ex.lines) {
        std::smatch m;
        if (line.rfind("given ", 0) == 0) {
            std::string rest = line.substr(6);
            std::size_t eq = rest.find(" = ");
            std::string key = eq == std::string::npos ? rest : rest.substr(0, eq);
            std::string value = eq == std::string::npos ? "" : in_folder(unescape(rest.substr(eq + 3)));
            if (rest == "windows") host.create_windows();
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
        } else if (std::regex_match(line, m, write_line)) {
            Expected e;
            e.name = m[1];
            e.pattern = m[2] == "~";
            e.value = e.pattern ? replace_all(m[3].str(), "[Folder]", regex_escape(folder)) : in_folder(unescape(m[3]));
            expected.push_back(e);
        } else {
            diff.push_back("cannot read: " + line);
        }
    }

    host.clear_events();
    for (const std::string& line : script) {
        std::string error;
        g_last_answer = -1;
        if (!host.run_line(line, &error)) diff.push_back("the host cannot run '" + line + "': " + error);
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
        bool same = w.script == g.script && (w.script || var_key(w.name) == var_key(g.name)) &&
                    (w.pattern ? std::regex_search(g.value, std::regex(w.value)) : w.value == g.value);
        if (!same)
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
        bool manual = false;
        for (const auto& l : ex.lines) manual = manual || l.rfind("not run:", 0) == 0;
        if (manual) {
            ++not_run;
            continue;
        }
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
