#include "dates_support.h"

#include "catalogue.h"
#include "host.h"

namespace datetest {

namespace {
Recorder* g_recorder = nullptr;

void NBCALL record_set(const char* name, const char* value) {
    g_recorder->writes.emplace_back(name, value);
}
}  // namespace

Recorder::Recorder() {
    g_recorder = this;
    ov::g_host.set_var = &record_set;
}

Recorder::~Recorder() {
    ov::g_host.set_var = nullptr;
    g_recorder = nullptr;
}

bool Recorder::run(int number, const std::vector<std::string>& params) {
    std::vector<const char*> texts;
    for (const auto& p : params) texts.push_back(p.c_str());
    const ov::Entry* e = ov::action_entry(number);
    EXPECT_NE(e, nullptr);
    if (e) {
        EXPECT_EQ(static_cast<std::size_t>(e->count), params.size()) << "action " << number;
    }
    return ov::dispatch(number, texts.data());
}

std::string Recorder::var(const std::string& name) const {
    for (auto it = writes.rbegin(); it != writes.rend(); ++it)
        if (it->first == name) return it->second;
    return "<unset>";
}

}  // namespace datetest
