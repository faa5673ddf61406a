// A minimal host for calling the text actions natively through dispatch: it records every
// variable write in order and answers GetVar from what was written.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "catalogue.h"
#include "host.h"

namespace texthost {

struct Host {
    std::vector<std::pair<std::string, std::string>> writes;
    std::map<std::string, std::string> vars;

    static Host*& current() {
        static Host* h = nullptr;
        return h;
    }
    static void set_var(const char* name, const char* value) {
        current()->writes.emplace_back(name, value);
        current()->vars[name] = value;
    }
    static void get_var(const char* name, char** value) {
        auto it = current()->vars.find(name);
        if (it == current()->vars.end()) return;
        *value = static_cast<char*>(std::malloc(it->second.size() + 1));
        std::memcpy(*value, it->second.c_str(), it->second.size() + 1);
    }

    Host() {
        current() = this;
        ov::g_host.set_var = &set_var;
        ov::g_host.get_var = &get_var;
    }
    ~Host() { current() = nullptr; }

    // Runs action `number` with the parameters; the flag it returns.
    bool run(int number, const std::vector<std::string>& params) {
        std::vector<const char*> p;
        for (const auto& s : params) p.push_back(s.c_str());
        return ov::dispatch(number, p.data());
    }
    std::string var(const std::string& name) const {
        auto it = vars.find(name);
        return it == vars.end() ? std::string("<unset>") : it->second;
    }
};

}  // namespace texthost
