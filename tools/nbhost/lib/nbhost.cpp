#include "nbhost.h"

#include <ole2.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "frame/catalogue.h"

#define NBCALL __attribute__((regparm(3), stdcall))

namespace nbhost {

namespace {
Host* g_current = nullptr;

char* global_copy(const std::string& s) {
    char* block = static_cast<char*>(GlobalAlloc(GMEM_FIXED, s.size() + 1));
    if (block) std::memcpy(block, s.c_str(), s.size() + 1);
    return block;
}

// Delphi register convention: (number, name, hint) in registers, then codes, high, count
// pushed left to right; so declared in reverse.
NBCALL void cb_add_action(std::int32_t number, const char* name, const char* hint, std::int32_t count,
                          std::int32_t high, const std::uint8_t* codes) {
    Host* h = Host::current();
    if (!h) return;
    CatalogueEntry e;
    e.number = number;
    e.name = name ? name : "";
    e.hint = hint ? hint : "";
    e.high = high;
    e.count = count;
    if (codes && high >= 0 && high < 64) e.codes.assign(codes, codes + high + 1);
    h->catalogue.push_back(e);
    h->events.push_back({Event::AddAction, e.name, e.hint});
}

NBCALL void cb_get_var(const char* name, char** value) {
    Host* h = Host::current();
    std::string n = name ? name : "";
    if (!h || !h->has(n)) {
        *value = nullptr;
        if (h) h->events.push_back({Event::GetVar, n, ""});
        return;
    }
    std::string v = h->get(n);
    h->events.push_back({Event::GetVar, n, v});
    *value = global_copy(v);
}

NBCALL void cb_set_var(const char* name, const char* value) {
    Host* h = Host::current();
    if (!h) return;
    std::string n = name ? name : "", v = value ? value : "";
    // Values may be many megabytes: one copy for the variable, the event takes this one.
    h->set(n, v);
    h->events.push_back({Event::SetVar, std::move(n), std::move(v)});
}

NBCALL void cb_play_script(const char* script) {
    Host* h = Host::current();
    if (!h) return;
    std::string s = script ? script : "";
    h->events.push_back({Event::PlayScript, s, ""});
    std::string error;
    h->run_line(s, &error);
    if (h->after_script) h->after_script(*h, s);
}

NBCALL void cb_interface(std::int32_t code, char** value) {
    Host* h = Host::current();
    *value = nullptr;
    if (!h) return;
    std::string answer = code == 5 ? h->subroutines : std::string();
    h->events.push_back({Event::Interface, std::to_string(code), answer});
    if (code == 5 && !h->null_interface_answer) *value = global_copy(answer);
}

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, msg, wp, lp); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void* Host::add_action_callback() { return reinterpret_cast<void*>(&cb_add_action); }
void* Host::get_var_callback() { return reinterpret_cast<void*>(&cb_get_var); }
void* Host::set_var_callback() { return reinterpret_cast<void*>(&cb_set_var); }
void* Host::play_script_callback() { return reinterpret_cast<void*>(&cb_play_script); }
void* Host::interface_callback() { return reinterpret_cast<void*>(&cb_interface); }

Host::Host() {
    previous_ = g_current;
    g_current = this;
    // The host runs with COM and OLE initialised on its thread.
    com_ = SUCCEEDED(OleInitialize(nullptr));
    set("PubTitle", "nbhost publication");
}

Host::~Host() {
    destroy_windows();
    unload();
    if (com_) OleUninitialize();
    g_current = previous_;
}

Host* Host::current() { return g_current; }

bool Host::load(const std::string& path, std::string* error) {
    unload();
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (error) *error = "plug-in file not found: " + path;
        return false;
    }
    module_ = LoadLibraryA(path.c_str());
    if (!module_) {
        if (error) *error = "cannot load " + path + " as a plug-in module (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module_, name)); };
    nbInitPlugIn = reinterpret_cast<InitFn>(get("nbInitPlugIn"));
    nbRegisterPlugIn = reinterpret_cast<RegisterFn>(get("nbRegisterPlugIn"));
    nbRegisterScriptProcessor = reinterpret_cast<RegisterOneFn>(get("nbRegisterScriptProcessor"));
    nbRegisterInterfaceAccess = reinterpret_cast<RegisterOneFn>(get("nbRegisterInterfaceAccess"));
    nbExecAction = reinterpret_cast<ExecFn>(get("nbExecAction"));
    nbMessage = reinterpret_cast<MessageFn>(get("nbMessage"));
    if (!nbInitPlugIn || !nbRegisterPlugIn || !nbExecAction) {
        if (error) *error = path + " is not a plug-in module: it lacks nbInitPlugIn, nbRegisterPlugIn or nbExecAction";
        unload();
        return false;
    }
    return true;
}

void Host::unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    nbInitPlugIn = nullptr;
    nbRegisterPlugIn = nullptr;
    nbRegisterScriptProcessor = nullptr;
    nbRegisterInterfaceAccess = nullptr;
    nbExecAction = nullptr;
    nbMessage = nullptr;
}

void Host::init_plugin() {
    char *t = nullptr, *p = nullptr, *h = nullptr;
    nbInitPlugIn(nullptr, &t, &p, &h);
    title = t ? t : "";
    publisher = p ? p : "";
    hint = h ? h : "";
    for (char* block : {t, p, h})
        if (block) GlobalFree(block);
}

void Host::register_plugin() {
    catalogue.clear();
    nbRegisterPlugIn(add_action_callback(), nullptr, get_var_callback(), set_var_callback());
}

void Host::register_script_processor() {
    if (nbRegisterScriptProcessor) nbRegisterScriptProcessor(play_script_callback());
}

void Host::register_interface_access() {
    if (nbRegisterInterfaceAccess) nbRegisterInterfaceAccess(interface_callback());
}

void Host::start() {
    init_plugin();
    register_plugin();
    register_script_processor();
    register_interface_access();
}

const CatalogueEntry* Host::find_action(const std::string& name) const {
    std::string u = upper(name);
    for (const auto& e : catalogue)
        if (e.number > 0 && upper(e.name) == u) return &e;
    return nullptr;
}

// The host's array holds the action's parameters and nothing more. After them stands a
// pointer into an address range that is reserved and never accessible, so that a module
// reading past its parameters faults at once instead of finding a null it could take for
// an empty text.
const char* Host::past_the_end() {
    static void* const page = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
    return static_cast<const char*>(page);
}

std::int32_t Host::exec(std::int32_t number, const std::vector<std::string>& params) {
    std::vector<const char*> ptrs;
    for (const auto& p : params) ptrs.push_back(p.c_str());
    ptrs.push_back(past_the_end());
    return nbExecAction(number, ptrs.data());
}

bool Host::has(const std::string& name) const { return vars_.has(name); }

std::string Host::get(const std::string& name) const { return vars_.get(name); }

void Host::set(const std::string& name, const std::string& value) {
    vars_.set(name, value);
    if (Variables::key(name) == "PUBTITLE") {
        if (workform_) SetWindowTextA(workform_, value.c_str());
        if (application_) SetWindowTextA(application_, value.c_str());
    }
}

void Host::erase(const std::string& name) { vars_.erase(name); }
void Host::clear_variables() { vars_.clear(); }

std::vector<Event> Host::events_of(Event::Kind kind) const {
    std::vector<Event> out;
    for (const auto& e : events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

bool Host::run_line(const std::string& line, std::string* error) {
    ScriptLine read = read_line(line);
    switch (read.kind) {
        case ScriptLine::Nothing: return true;
        case ScriptLine::Unreadable:
            if (error) *error = "cannot read the line: " + line;
            return false;
        case ScriptLine::Command: {
            std::string message;
            if (run_command(vars_, read, &message)) return true;
            if (error) *error = message + ": " + line;
            return false;
        }
        case ScriptLine::Action: break;
    }
    const std::string& name = read.name;
    std::vector<std::string>& params = read.params;
    const CatalogueEntry* e = find_action(name);
    if (!e) {
        if (error) *error = "unknown action: " + name;
        return false;
    }
    if (params.size() != static_cast<std::size_t>(e->count)) {
        if (error)
            *error = e->name + " takes " + std::to_string(e->count) + " parameter(s), not " + std::to_string(params.size());
        return false;
    }
    for (std::size_t i = 0; i < params.size(); ++i)
        if (e->codes[i] != ov::kParamResultVar && params[i].find('[') != std::string::npos) params[i] = substitute(vars_, params[i]);
    std::size_t first = events.size();
    std::int32_t result = exec(e->number, params);
    if (on_action) on_action(*this, *e, result, first);
    return true;
}

void Host::create_windows() {
    if (workform_) return;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    for (const char* cls : {"TApplication", "TWorkform"}) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = window_proc;
        wc.hInstance = inst;
        wc.lpszClassName = cls;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);
    }
    std::string t = get("PubTitle");
    // As in a VCL program: the application window owns the taskbar button and is tiny; the
    // main form is owned by it.
    application_ = CreateWindowExA(0, "TApplication", t.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                   0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
    workform_ = CreateWindowExA(0, "TWorkform", t.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 480, 320, application_, nullptr,
                                inst, nullptr);
    ShowWindow(application_, SW_SHOWNOACTIVATE);
    ShowWindow(workform_, SW_SHOW);
}

void Host::destroy_windows() {
    if (workform_) DestroyWindow(workform_);
    if (application_) DestroyWindow(application_);
    workform_ = application_ = nullptr;
}

}  // namespace nbhost
