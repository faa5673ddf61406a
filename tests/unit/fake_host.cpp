#include "fake_host.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "catalogue.h"
#include "string_ids.h"
#include "sys.h"
#include "sys_plain.h"

namespace unit {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_all(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

namespace {

char* global_copy(const std::string& text) {
    char* block = static_cast<char*>(ov::sys::global_alloc(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

}  // namespace

FakeHost::FakeHost() : saved_(ov::g_host), outer_(current()) {
    current() = this;
    ov::g_host = ov::Callbacks{};
    ov::g_host.get_var = &get_var;
    ov::g_host.set_var = &set_var;
    ov::g_host.play_script = &play_script;
    ov::g_host.interface_query = &interface_query;
}

FakeHost::~FakeHost() {
    ov::g_host = saved_;
    current() = outer_;
}

FakeHost*& FakeHost::current() {
    static FakeHost* h = nullptr;
    return h;
}

void FakeHost::set(const std::string& name, const std::string& value) { vars.set(name, value); }

std::string FakeHost::get(const std::string& name) { return vars.get(name); }

std::string FakeHost::var(const std::string& name) const {
    auto it = last_written_.find(name);
    return it == last_written_.end() ? std::string("<unset>") : it->second;
}

std::vector<std::string> FakeHost::events_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

std::vector<std::string> FakeHost::dump_paths() const {
    static const std::string head = "script SaveVariables \"";
    std::vector<std::string> out;
    for (const auto& e : events_starting(head)) out.push_back(e.substr(head.size(), e.size() - head.size() - 1));
    return out;
}

bool FakeHost::run(const std::string& action, const std::vector<std::string>& params) {
    std::vector<const char*> texts;
    // Exactly the parameters: a read past them is one past the vector's block, which the
    // address sanitizer reports.
    for (const auto& p : params) texts.push_back(p.c_str());
    texts.shrink_to_fit();
    const ov::Entry* found = nullptr;
    for (const ov::Entry& e : ov::catalogue())
        if (e.number > 0 && ov::sys::load_string(ov::IdsActionNameBase + static_cast<unsigned>(e.number)) == action)
            found = &e;
    EXPECT_NE(found, nullptr) << "no action " << action;
    if (!found) return false;
    EXPECT_EQ(static_cast<std::size_t>(found->count), params.size()) << action;
    return ov::dispatch(found->number, texts.data());
}

void NBCALL FakeHost::get_var(const char* name, char** value) {
    FakeHost& h = *current();
    h.events.push_back(std::string("get ") + name);
    *value = h.vars.has(name) ? global_copy(h.vars.get(name)) : nullptr;
}

void NBCALL FakeHost::set_var(const char* name, const char* value) {
    FakeHost& h = *current();
    h.events.push_back(std::string("set ") + name + "=" + value);
    h.writes.emplace_back(name, value);
    h.last_written_[name] = value;
    h.set(name, value);
}

void NBCALL FakeHost::play_script(const char* script) {
    FakeHost& h = *current();
    std::string line = script;
    h.events.push_back("script " + line);
    const nbhost::ScriptLine read = nbhost::read_line(line);
    const bool dump = nbhost::Variables::key(read.name) == "SAVEVARIABLES";
    if (read.kind == nbhost::ScriptLine::Command && (h.writes_dump || !dump)) {
        std::string error;
        if (!nbhost::run_command(h.vars, read, &error)) ADD_FAILURE() << error << ": " << line;
    }
    if (h.after_script) h.after_script(line);
}

void NBCALL FakeHost::interface_query(std::int32_t code, char** value) {
    FakeHost& h = *current();
    h.events.push_back("query " + std::to_string(code));
    *value = h.query_answer ? global_copy(*h.query_answer) : nullptr;
}

Scratch::Scratch() {
    char tmpl[] = "/tmp/ov_unit_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) ADD_FAILURE() << "cannot make a scratch folder";
    dir_ = made ? made : "/tmp";
    // Temporary paths keep what comes up to the last ":" or "\".
    ov::sys::plain_set_temp_path(dir_ + "/tmp:");
}

Scratch::~Scratch() {
    ov::sys::plain_set_temp_path("/tmp/");
    if (dir_ == "/tmp") return;
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
}

std::vector<std::string> Scratch::files() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

}  // namespace unit
