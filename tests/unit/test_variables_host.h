// A small in-process host for the native tests of the variable and encoding actions: it
// installs its callbacks into ov::g_host, keeps variables (names compared without regard to
// letter case, kept in the order of creation), records every callback in order, and carries
// out the script lines "SaveVariables", "DefineVar" and "ClearVariables" as the host does.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "host.h"
#include "sys.h"

namespace vars_test {

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_all(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

inline bool exists(const std::string& path) { return std::ifstream(path).good(); }

class FakeHost {
public:
    FakeHost() : saved_(ov::g_host) {
        current() = this;
        ov::g_host.get_var = &get_var;
        ov::g_host.set_var = &set_var;
        ov::g_host.play_script = &play_script;
    }
    ~FakeHost() {
        ov::g_host = saved_;
        current() = nullptr;
    }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    struct Var {
        std::string name, value;
    };
    std::vector<Var> vars;
    // "set NAME=VALUE", "get NAME", "script LINE", in the order the module called.
    std::vector<std::string> events;
    // Runs after a script line has been carried out.
    std::function<void(const std::string&)> after_script;
    bool writes_dump = true;

    Var* find(const std::string& name) {
        for (Var& v : vars)
            if (upper(v.name) == upper(name)) return &v;
        return nullptr;
    }
    void set(const std::string& name, const std::string& value) {
        if (Var* v = find(name))
            v->value = value;
        else
            vars.push_back({name, value});
    }
    std::string get(const std::string& name) {
        Var* v = find(name);
        return v ? v->value : std::string();
    }
    std::vector<std::string> events_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    // Paths of the "SaveVariables" lines received.
    std::vector<std::string> dump_paths() const {
        std::vector<std::string> out;
        for (const auto& e : events_starting("script SaveVariables \"")) out.push_back(e.substr(22, e.size() - 23));
        return out;
    }

    // Runs action `number` with the parameters through dispatch.
    bool run(int number, std::vector<std::string> params) {
        std::vector<const char*> p;
        for (const auto& s : params) p.push_back(s.c_str());
        p.push_back(nullptr);
        return ov::dispatch(number, p.data());
    }

private:
    static FakeHost*& current() {
        static FakeHost* h = nullptr;
        return h;
    }
    static std::vector<std::string> quoted_fields(const std::string& line) {
        std::vector<std::string> out;
        for (std::size_t i = line.find('"'); i != std::string::npos; i = line.find('"', i)) {
            std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) break;
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        }
        return out;
    }
    static void NBCALL get_var(const char* name, char** value) {
        FakeHost& h = *current();
        h.events.push_back(std::string("get ") + name);
        if (!h.find(name)) {
            *value = nullptr;
            return;
        }
        std::string v = h.get(name);
        *value = static_cast<char*>(ov::sys::global_alloc(v.size() + 1));
        std::memcpy(*value, v.c_str(), v.size() + 1);
    }
    static void NBCALL set_var(const char* name, const char* value) {
        FakeHost& h = *current();
        h.events.push_back(std::string("set ") + name + "=" + value);
        h.set(name, value);
    }
    static void NBCALL play_script(const char* script) {
        FakeHost& h = *current();
        std::string line = script;
        h.events.push_back("script " + line);
        std::vector<std::string> f = quoted_fields(line);
        if (line.rfind("SaveVariables ", 0) == 0 && f.size() == 1 && h.writes_dump) {
            std::string dump;
            for (const Var& v : h.vars) dump += v.name + "=" + v.value + "\r\n";
            write_all(f[0], dump);
        } else if (line.rfind("DefineVar ", 0) == 0 && !f.empty()) {
            if (!h.find(f[0])) h.set(f[0], "");
        } else if (line.rfind("ClearVariables ", 0) == 0 && f.size() == 1) {
            if (h.find(f[0])) h.set(f[0], "");
        }
        if (h.after_script) h.after_script(line);
    }
    ov::Callbacks saved_;
};

// A fresh folder for one test, removed with its files when the test ends; the module's
// temporary directory points into it while it lives.
class Scratch {
public:
    Scratch() {
        char tmpl[] = "/tmp/ov_vars_XXXXXX";
        dir_ = mkdtemp(tmpl);
        // Temporary paths keep what comes up to the last ":" or "\".
        ov::sys::plain_set_temp_path(dir_ + "/tmp:");
    }
    ~Scratch() {
        ov::sys::plain_set_temp_path("/tmp/");
        std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
    }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Names of the files in the folder.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        if (DIR* d = opendir(dir_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }

private:
    std::string dir_;
};

}  // namespace vars_test
