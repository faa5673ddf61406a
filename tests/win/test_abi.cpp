// The module's binary interface, seen from a host written in Delphi. Every entry point is entered,
// and every callback received, through hand-written x86 (support/abi_thunks.S) that does exactly
// what Delphi-compiled code does, so the test holds even if the module and this program were built
// with the same wrong calling-convention attribute. After every call: ESP back where it was before
// the stack arguments were pushed, and EBX, ESI, EDI and EBP unchanged. The memory rules of the
// boundary (who allocates, who frees) are recorded on the module's own kernel32 imports.
#include "import_patch.h"
#include "ovtest.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

extern "C" {
// Filled by the test before a call (sentinels) and by abi_call after it.
struct AbiRegs {
    std::uint32_t ebx, esi, edi, ebp;
    std::uint32_t esp_before, esp_after;
    std::uint32_t ebx_after, esi_after, edi_after, ebp_after;
};
extern AbiRegs abi_regs;
// Enters fn as a Delphi caller: eax, edx, ecx in registers, stack[0..count) pushed in that
// order, with the stack first aligned to 16 and then lowered by pad bytes.
std::uint32_t abi_call(const void* fn, std::uint32_t eax, std::uint32_t edx, std::uint32_t ecx,
                       const std::uint32_t* stack, std::int32_t count, std::uint32_t pad);
// Delphi-style callees handed to the module; only their addresses are used here.
void abi_host_add_action();
void abi_host_get_var();
void abi_host_set_var();
void abi_host_play_script();
void abi_host_interface();
}

namespace {

using u32 = std::uint32_t;

template <class T>
u32 word(T* p) {
    return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p));
}

// ---- what the callees received ----------------------------------------------------------

struct Announcement {
    std::int32_t number;
    std::string name, hint;
    std::vector<std::uint8_t> codes;
    std::int32_t high, count;
};
struct OutCall {
    std::string key;       // variable name, or the query code in decimal
    char* out_on_entry;    // what the out-variable held when the module called
    char* answer;          // the block handed back (null for a null answer)
};
struct Alloc {
    UINT flags;
    SIZE_T size;
    HGLOBAL block;
};

struct Record {
    std::vector<Announcement> announced;
    std::vector<OutCall> get_var, interface_query;
    std::vector<std::pair<std::string, std::string>> set_var;
    std::vector<std::string> scripts;
    std::vector<HGLOBAL> freed;
    std::vector<Alloc> allocs;
    std::size_t callbacks() const {
        return announced.size() + get_var.size() + interface_query.size() + set_var.size() + scripts.size();
    }
};
Record g_rec;

// What the host answers.
std::vector<std::pair<std::string, std::optional<std::string>>> g_vars;  // GetVar answers
std::string g_dump;                                                    // written for "SaveVariables"
std::optional<std::string> g_interface_answer;

char* global_copy(const std::string& text) {
    auto block = static_cast<char*>(GlobalAlloc(GMEM_FIXED, text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

HGLOBAL WINAPI record_global_free(HGLOBAL block) {
    g_rec.freed.push_back(block);
    return GlobalFree(block);
}

HGLOBAL WINAPI record_global_alloc(UINT flags, SIZE_T size) {
    HGLOBAL block = GlobalAlloc(flags, size);
    g_rec.allocs.push_back({flags, size, block});
    return block;
}

}  // namespace

extern "C" {

void abi_on_add_action(std::int32_t number, const char* name, const char* hint, const std::uint8_t* codes,
                       std::int32_t high, std::int32_t count) {
    Announcement a{number, name, hint, {}, high, count};
    // A bad high index is reported by the comparison, not read past.
    if (high >= 0 && high < 64) a.codes.assign(codes, codes + high + 1);
    g_rec.announced.push_back(std::move(a));
}

char* abi_on_get_var(const char* name, char** out) {
    char* answer = nullptr;
    for (const auto& [n, v] : g_vars)
        if (n == name && v) answer = global_copy(*v);
    g_rec.get_var.push_back({name, *out, answer});
    return answer;
}

void abi_on_set_var(const char* name, const char* value) { g_rec.set_var.emplace_back(name, value); }

void abi_on_play_script(const char* text) {
    g_rec.scripts.emplace_back(text);
    // The host writes its variable dump where "SaveVariables" points.
    std::string command;
    std::vector<std::string> params;
    if (nbhost::split_command(text, &command, &params) && command == "SaveVariables" && params.size() == 1)
        ovtest::write_file(params[0], g_dump);
}

char* abi_on_interface(std::int32_t code, char** out) {
    char* answer = g_interface_answer ? global_copy(*g_interface_answer) : nullptr;
    g_rec.interface_query.push_back({std::to_string(code), *out, answer});
    return answer;
}

}  // extern "C"

namespace {

// ---- the catalogue as its one source list declares it -----------------------------------

struct Expected {
    std::int32_t number;
    const char* name;
    const char* hint;
    std::vector<std::uint8_t> codes;
};
const std::vector<Expected>& expected_catalogue() {
    static const std::vector<Expected> rows = {
#define OV_HEADING(n, text) {0, text, "", {}},
#define OV_ACTION(n, name, kind, hint, ...) {n, #name, hint, {__VA_ARGS__}},
#include "catalogue.def"
#undef OV_ACTION
#undef OV_HEADING
    };
    return rows;
}

const char* const kEntryPoints[] = {"nbInitPlugIn",   "nbRegisterPlugIn", "nbRegisterScriptProcessor",
                                    "nbRegisterInterfaceAccess", "nbExecAction", "nbMessage"};

class Abi : public ::testing::Test {
protected:
    void SetUp() override {
        g_rec = Record{};
        g_vars.clear();
        g_dump.clear();
        g_interface_answer.reset();
        module_ = LoadLibraryA(ovtest::module_path().c_str());
        ASSERT_NE(module_, nullptr) << ovtest::module_path() << " error " << GetLastError();
        for (const char* name : kEntryPoints) {
            entry_.push_back(reinterpret_cast<const void*>(GetProcAddress(module_, name)));
            ASSERT_NE(entry_.back(), nullptr) << name;
        }
        free_ = std::make_unique<ovtest::ImportPatch>(module_, "kernel32.dll", "GlobalFree",
                                                      reinterpret_cast<void*>(&record_global_free));
        alloc_ = std::make_unique<ovtest::ImportPatch>(module_, "kernel32.dll", "GlobalAlloc",
                                                       reinterpret_cast<void*>(&record_global_alloc));
        ASSERT_TRUE(free_->ok());
        ASSERT_TRUE(alloc_->ok());
    }
    void TearDown() override {
        free_.reset();
        alloc_.reset();
        if (module_) FreeLibrary(module_);
    }

    const void* init() const { return entry_[0]; }
    const void* register_plugin() const { return entry_[1]; }
    const void* register_script() const { return entry_[2]; }
    const void* register_interface() const { return entry_[3]; }
    const void* exec() const { return entry_[4]; }
    const void* message() const { return entry_[5]; }

    // One call as a Delphi host makes it, with fresh sentinels in the registers the callee
    // must keep; fails the test (at the caller's SCOPED_TRACE) if the contract is broken.
    u32 call(const void* fn, u32 eax, u32 edx, u32 ecx, std::vector<u32> stack = {}, u32 pad = 0) {
        static u32 round = 0;
        ++round;
        abi_regs = AbiRegs{};
        abi_regs.ebx = 0xEB000000u | round;
        abi_regs.esi = 0x51000000u | round;
        abi_regs.edi = 0xD1000000u | round;
        abi_regs.ebp = 0xBB000000u | round;
        u32 result = abi_call(fn, eax, edx, ecx, stack.data(), static_cast<std::int32_t>(stack.size()), pad);
        EXPECT_EQ(static_cast<std::int32_t>(abi_regs.esp_after - abi_regs.esp_before), 0)
            << "ESP moved by this many bytes (the callee must pop exactly its " << stack.size() << " stack arguments)";
        EXPECT_EQ(abi_regs.ebx_after, abi_regs.ebx) << "EBX";
        EXPECT_EQ(abi_regs.esi_after, abi_regs.esi) << "ESI";
        EXPECT_EQ(abi_regs.edi_after, abi_regs.edi) << "EDI";
        EXPECT_EQ(abi_regs.ebp_after, abi_regs.ebp) << "EBP";
        return result;
    }

    // The host's start-up sequence, every callback one of the Delphi-style callees.
    void register_all() {
        SCOPED_TRACE("registration");
        call(register_plugin(), word(&abi_host_add_action), 0x7E5E7E5Eu, word(&abi_host_get_var),
             {word(&abi_host_set_var)});
        call(register_script(), word(&abi_host_play_script), 0xCCCCCCCCu, 0xCCCCCCCCu);
        call(register_interface(), word(&abi_host_interface), 0xCCCCCCCCu, 0xCCCCCCCCu);
        g_rec = Record{};
    }

    u32 exec_action(std::int32_t number, const std::vector<std::string>& params, u32 pad = 0) {
        std::vector<const char*> ptrs;
        for (const auto& p : params) ptrs.push_back(p.c_str());
        ptrs.push_back(nbhost::Host::past_the_end());  // a read past the parameters faults
        // ECX carries nothing for this entry point: junk, as a Delphi caller may leave there.
        return call(exec(), static_cast<u32>(number), word(ptrs.data()), 0x0BADC0DEu, {}, pad);
    }

    HMODULE module_ = nullptr;
    std::vector<const void*> entry_;
    std::unique_ptr<ovtest::ImportPatch> free_, alloc_;
};

// ---- nbInitPlugIn -----------------------------------------------------------------------

TEST_F(Abi, InitPlugInHandsOverFreshFixedBlocksAndFreesTheOldOnes) {
    struct Row {
        const char* what;
        bool title_held, publisher_held, hint_held;
        u32 pad;
    } rows[] = {
        {"all three out-variables null", false, false, false, 0},
        {"all three hold host blocks", true, true, true, 4},
        {"only the publisher holds a block", false, true, false, 8},
        {"title and hint hold blocks", true, false, true, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto host_block = [](bool held) { return held ? global_copy("host's old text") : nullptr; };
        char* title = host_block(row.title_held);
        char* publisher = host_block(row.publisher_held);
        char* hint = host_block(row.hint_held);
        std::vector<HGLOBAL> old;  // in the order the identity is filled: hint, title, publisher
        for (char* b : {hint, title, publisher})
            if (b) old.push_back(b);
        g_rec = Record{};

        call(init(), 0xDEADBEEFu /* window handle, ignored */, word(&title), word(&publisher), {word(&hint)},
             row.pad);

        EXPECT_EQ(g_rec.freed, old);
        EXPECT_EQ(g_rec.callbacks(), 0u);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(publisher, nullptr);
        ASSERT_NE(hint, nullptr);
        EXPECT_STREQ(title, ovtest::kTitle);
        EXPECT_STREQ(publisher, ovtest::kPublisher);
        EXPECT_STREQ(hint, ovtest::kHint);
        ASSERT_EQ(g_rec.allocs.size(), 3u);
        const char* const filled[] = {hint, title, publisher};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(filled[i]);
            const Alloc& a = g_rec.allocs[i];
            EXPECT_EQ(a.flags, static_cast<UINT>(GMEM_FIXED));
            EXPECT_EQ(a.size, std::strlen(filled[i]) + 1);
            EXPECT_EQ(a.block, static_cast<HGLOBAL>(const_cast<char*>(filled[i])));
            // A fixed block is its own handle: the host can free the pointer it was given.
            EXPECT_EQ(GlobalHandle(filled[i]), a.block);
            EXPECT_EQ(GlobalSize(a.block), a.size);
        }
        for (char* b : {title, publisher, hint}) EXPECT_EQ(GlobalFree(b), nullptr);
    }
}

// ---- registration -----------------------------------------------------------------------

TEST_F(Abi, RegisterPlugInAnnouncesTheCatalogueThroughADelphiCallee) {
    const auto& expected = expected_catalogue();
    ASSERT_EQ(expected.size(), 151u);
    for (u32 pad : {0u, 8u}) {
        SCOPED_TRACE("registration with pad " + std::to_string(pad));
        g_rec = Record{};
        call(register_plugin(), word(&abi_host_add_action), 0x7E5E7E5Eu /* reserved */, word(&abi_host_get_var),
             {word(&abi_host_set_var)}, pad);
        ASSERT_EQ(g_rec.announced.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Expected& e = expected[i];
            const Announcement& a = g_rec.announced[i];
            SCOPED_TRACE(std::to_string(i) + ": " + e.name);
            EXPECT_EQ(a.number, e.number);
            EXPECT_EQ(a.name, e.name);
            EXPECT_EQ(a.hint, e.hint);
            std::int32_t count = static_cast<std::int32_t>(e.codes.size());
            EXPECT_EQ(a.count, count);
            // No parameters: a one-byte array holding 0, highest index 0.
            EXPECT_EQ(a.high, count ? count - 1 : 0);
            EXPECT_EQ(a.codes, count ? e.codes : std::vector<std::uint8_t>{0});
        }
        EXPECT_TRUE(g_rec.get_var.empty());
        EXPECT_TRUE(g_rec.set_var.empty());
        EXPECT_TRUE(g_rec.scripts.empty());
    }
}

TEST_F(Abi, ScriptProcessorAndInterfaceAccessTakeTheirCallbackInEax) {
    SCOPED_TRACE("nbRegisterScriptProcessor");
    call(register_script(), word(&abi_host_play_script), 0x11111111u, 0x22222222u, {}, 4);
    SCOPED_TRACE("nbRegisterInterfaceAccess");
    call(register_interface(), word(&abi_host_interface), 0x33333333u, 0x44444444u, {}, 12);
    EXPECT_EQ(g_rec.callbacks(), 0u);
}

// ---- nbExecAction and nbMessage ---------------------------------------------------------

TEST_F(Abi, ExecActionTakesNumberAndParametersInRegistersAndAnswersInEax) {
    register_all();
    const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
    for (u32 pad : {0u, 4u, 8u, 12u}) {
        SCOPED_TRACE("pad " + std::to_string(pad));
        {
            SCOPED_TRACE("ovGUIDStr");
            g_rec = Record{};
            EXPECT_EQ(exec_action(13, {"Guid"}, pad), 1u);
            ASSERT_EQ(g_rec.set_var.size(), 1u);
            EXPECT_EQ(g_rec.set_var[0].first, "Guid");
            EXPECT_TRUE(std::regex_match(g_rec.set_var[0].second, guid)) << g_rec.set_var[0].second;
            EXPECT_EQ(g_rec.callbacks(), 1u);
        }
        for (std::int32_t number : {0, 136, -1}) {
            SCOPED_TRACE("number " + std::to_string(number));
            g_rec = Record{};
            EXPECT_EQ(exec_action(number, {"A", "B", "C"}, pad), 0u);
            EXPECT_EQ(g_rec.callbacks(), 0u);
        }
    }
}

TEST_F(Abi, MessageIgnoresWhateverIsInTheRegisters) {
    register_all();
    for (u32 pad : {0u, 4u}) {
        SCOPED_TRACE("pad " + std::to_string(pad));
        call(message(), 0xFFFFFFFFu, 0x80000000u, 0x00000001u, {}, pad);
        call(message(), 0u, 0u, 0u, {}, pad);
    }
    EXPECT_EQ(g_rec.callbacks(), 0u);
    EXPECT_TRUE(g_rec.freed.empty());
}

// ---- callbacks that actions reach ---------------------------------------------------------

TEST_F(Abi, PlayScriptReceivesTheScriptTextUnchanged) {
    register_all();
    const std::string line = "SetVar \"[Target]\" \"%s%n \x01\xE9\xFF tail \"";
    u32 result = exec_action(27, {line});
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(g_rec.scripts, std::vector<std::string>{line});
    EXPECT_TRUE(g_rec.set_var.empty());
}

TEST_F(Abi, GetVariableCopiesTheHostsBlockAndFreesIt) {
    register_all();
    const std::string dir = ovtest::scratch_dir();
    struct Row {
        const char* what;
        std::optional<std::string> answer;  // nullopt: the host answers with a null block
        std::string target;
        u32 result;
        std::string file;                   // what the saved file holds afterwards
    } rows[] = {
        {"a value", std::string("42 \x01\xE9"), dir + "\\value.txt", 1, "Score=42 \x01\xE9\r\n"},
        {"a null answer is the empty text", std::nullopt, dir + "\\null.txt", 1, "Score=\r\n"},
        // The file cannot be created: the failure leaves the action unhandled, but the host's
        // block was already taken and released.
        {"unwritable target", std::string("7"), dir + "\\missing\\x.txt", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_rec = Record{};
        g_dump = "Score=from dump\r\nOther=1\r\n";
        g_vars = {{"Score", row.answer}};
        u32 result = exec_action(30, {"Score", row.target});
        EXPECT_EQ(result, row.result);
        ASSERT_EQ(g_rec.get_var.size(), 1u);
        const OutCall& get = g_rec.get_var[0];
        EXPECT_EQ(get.key, "Score");
        EXPECT_EQ(get.out_on_entry, nullptr) << "the out-variable must be null when the host is called";
        std::vector<HGLOBAL> handed;
        if (get.answer) handed.push_back(get.answer);
        EXPECT_EQ(g_rec.freed, handed) << "exactly the host's block is freed, and nothing for a null answer";
        EXPECT_EQ(ovtest::read_file(row.target), row.file);
        if (row.result == 0) {
            ASSERT_EQ(g_rec.set_var.size(), 1u);
            EXPECT_EQ(g_rec.set_var[0].first, "LastError");
            EXPECT_FALSE(g_rec.set_var[0].second.empty());
        } else {
            EXPECT_TRUE(g_rec.set_var.empty());
        }
    }
}

TEST_F(Abi, ListQueryCopiesTheHostsBlockAndFreesIt) {
    register_all();
    struct Row {
        const char* what;
        std::optional<std::string> answer;
        const char* exists;
    } rows[] = {
        {"a list", std::string("Sub1\r\n\r\n Sub2 "), "True"},
        {"a null answer is an empty list", std::nullopt, "False"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        g_rec = Record{};
        g_interface_answer = row.answer;
        u32 result = exec_action(36, {"Sub2", "Found"});
        EXPECT_EQ(result, 1u);
        ASSERT_EQ(g_rec.interface_query.size(), 1u);
        const OutCall& q = g_rec.interface_query[0];
        EXPECT_EQ(q.key, "5");
        EXPECT_EQ(q.out_on_entry, nullptr);
        std::vector<HGLOBAL> handed;
        if (q.answer) handed.push_back(q.answer);
        EXPECT_EQ(g_rec.freed, handed);
        EXPECT_EQ(g_rec.set_var, (std::vector<std::pair<std::string, std::string>>{{"Found", row.exists}}));
    }
}

}  // namespace
