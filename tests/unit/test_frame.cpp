// The frame natively: catalogue table, dispatch, bridge operations and failure reports,
// against a fake host that records what it is asked.
#include <gtest/gtest.h>

#include <cstring>

#include "call.h"
#include "catalogue.h"
#include "fake_host.h"
#include "host.h"
#include "string_ids.h"
#include "sys.h"

using namespace ov;

using unit::FakeHost;

TEST(CatalogueTable, NumbersOnceEachWithTheirCodes) {
    int headings = 0, last = 0;
    for (const Entry& e : catalogue()) {
        if (e.number == 0) {
            ++headings;
            EXPECT_EQ(e.count, 0);
            continue;
        }
        EXPECT_EQ(e.number, ++last);
        EXPECT_EQ(action_entry(e.number), &e);
        EXPECT_GE(e.count, 0);
        EXPECT_LE(e.count, kMaxParams);
        for (int i = 0; i < e.count; ++i) EXPECT_TRUE(e.codes[i] == 1 || e.codes[i] == 3 || e.codes[i] == 6) << e.number;
        EXPECT_FALSE(sys::load_string(IdsActionNameBase + e.number).empty());
        EXPECT_FALSE(sys::load_string(IdsActionHintBase + e.number).empty());
    }
    EXPECT_EQ(headings, kHeadingCount);
    EXPECT_EQ(last, kActionCount);
    EXPECT_EQ(action_entry(0), nullptr);
    EXPECT_EQ(action_entry(136), nullptr);
    EXPECT_EQ(action_entry(46)->count, 8);
    EXPECT_EQ(action_entry(46)->codes[3], 3);
}

TEST(Dispatch, OutsideTheCatalogueNothingHappens) {
    FakeHost h;
    const char* params[8] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (int n : {0, -1, 136, INT32_MIN}) EXPECT_FALSE(dispatch(n, params));
    EXPECT_TRUE(h.writes.empty());
}

TEST(Bridge, IndexedNamesAndNullAnswers) {
    FakeHost h;
    host::set_indexed_variable(0, "Item", "a");
    host::set_indexed_variable(12, "Line", "b");
    host::set_indexed_variable(-1, "Item", "c");
    EXPECT_EQ(h.writes, (std::vector<std::pair<std::string, std::string>>{{"Item0", "a"}, {"Line12", "b"}, {"Item-1", "c"}}));
    // Every count of digits, both ends of the range, and names longer than a short one.
    const std::string long_base(200, 'N');
    for (std::int32_t index : {9, 10, 99, 100, 999999999, 1000000000, INT32_MAX, -10, INT32_MIN}) {
        for (const std::string& base : {std::string("F"), std::string(""), long_base, std::string(127, 'x')}) {
            h.writes.clear();
            host::set_indexed_variable(index, base, "v");
            ASSERT_EQ(h.writes.size(), 1u);
            EXPECT_EQ(h.writes[0].first, base + std::to_string(index));
        }
    }
    EXPECT_EQ(host::get_variable("X"), "");  // GetVar answers null
    h.set("X", "value");
    EXPECT_EQ(host::get_variable("X"), "value");
}

TEST(Bridge, ListQueryCutsAtCrAndDropsBlankLines) {
    FakeHost h;
    h.query_answer = "Sub1\r\n\r\n Sub2 ";
    EXPECT_EQ(host::list_query(5), (std::vector<std::string>{"Sub1", "Sub2"}));
    h.query_answer = "a\nb";  // a lone LF does not cut
    EXPECT_EQ(host::list_query(5), (std::vector<std::string>{"a\nb"}));
    h.query_answer = std::nullopt;
    EXPECT_TRUE(host::list_query(5).empty());
    g_host.interface_query = nullptr;
    EXPECT_TRUE(host::list_query(5).empty());
}

TEST(Reports, LastErrorFirstThenFalseIntoTheResult) {
    FakeHost h;
    const char* params[] = {"12", "[Res]"};
    Call c(131, params, 2);  // ovDecimalToRoman
    EXPECT_FALSE(c.fail_invalid());
    EXPECT_EQ(h.writes, (std::vector<std::pair<std::string, std::string>>{
                            {"LastError", "Invalid \"ovDecimalToRoman\" action arguments"}, {"[Res]", "False"}}));
    h.writes.clear();
    EXPECT_FALSE(c.fail_missing("C:\\x %s.txt", 0));
    EXPECT_EQ(h.writes, (std::vector<std::pair<std::string, std::string>>{
                            {"LastError", "The file \"C:\\x %s.txt\" not exists"}, {"12", "False"}}));
}

TEST(Reports, AnActionWithoutParametersReportsInLastErrorAlone) {
    FakeHost h;
    Call c(13, nullptr, 0);  // no array at all: nothing may be read
    EXPECT_FALSE(c.fail("went wrong"));
    EXPECT_EQ(h.writes, (std::vector<std::pair<std::string, std::string>>{{"LastError", "went wrong"}}));
}

TEST(Reports, AnActionWithoutAResultVariableReportsInLastErrorAlone) {
    FakeHost h;
    const char* params[] = {"a", "b", "c"};
    Call c(131, params, 3);
    EXPECT_FALSE(c.fail_invalid(Call::kNoResult));
    EXPECT_EQ(h.writes, (std::vector<std::pair<std::string, std::string>>{
                            {"LastError", "Invalid \"ovDecimalToRoman\" action arguments"}}));
}

TEST(Reports, AGuardedStepTurnsAFailureIntoTheActionsReport) {
    using Writes = std::vector<std::pair<std::string, std::string>>;
    FakeHost h;
    const char* params[] = {"in", "[Res]"};
    Call c(131, params, 2);
    // Finished work answers for the executor: true for nothing, its own answer otherwise.
    EXPECT_TRUE(c.guarded([] {}));
    EXPECT_FALSE(c.guarded([&] { return c.fail("own report"); }));
    EXPECT_EQ(h.writes, (Writes{{"LastError", "own report"}, {"[Res]", "False"}}));
    struct Row {
        const char* note;
        std::exception_ptr error;
        std::string too_large;  // empty: the unhandled failure's messages
        std::string message;
    } rows[] = {
        {"the module's failure", std::make_exception_ptr(Failure("Cannot read")), "", "Cannot read"},
        {"the module's failure, a too-large text given", std::make_exception_ptr(Failure("Cannot read")), "Too large",
         "Cannot read"},
        {"memory", std::make_exception_ptr(std::bad_alloc()), "", "Out of memory"},
        {"memory, a too-large text given", std::make_exception_ptr(std::bad_alloc()), "Too large", "Too large"},
        {"a text too long", std::make_exception_ptr(std::length_error("x")), "", "The result is too large for a text"},
        {"a text too long, a too-large text given", std::make_exception_ptr(std::length_error("x")), "Too large",
         "Too large"},
        {"a library's text", std::make_exception_ptr(std::runtime_error("%s")), "Too large", "Unexpected failure"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        h.writes.clear();
        EXPECT_FALSE(c.guarded([&] { std::rethrow_exception(row.error); }, row.too_large));
        EXPECT_EQ(h.writes, (Writes{{"LastError", row.message}, {"[Res]", "False"}}));
    }
    // Another result variable, or none.
    h.writes.clear();
    EXPECT_FALSE(c.guarded([] { throw Failure("m"); }, {}, 0));
    EXPECT_FALSE(c.guarded([] { throw Failure("n"); }, {}, Call::kNoResult));
    EXPECT_EQ(h.writes, (Writes{{"LastError", "m"}, {"in", "False"}, {"LastError", "n"}}));
}

TEST(Reports, CodesAreNamedInHexadecimal) {
    struct Row {
        std::uint32_t code;
        const char* text;
    } rows[] = {
        {0, "0x0"}, {0x7, "0x7"}, {0x402, "0x402"}, {0xB7, "0xB7"}, {0x80040154u, "0x80040154"}, {0xFFFFFFFFu, "0xFFFFFFFF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(code_message(MsgShellOperationFailed, row.code),
                  std::string("The shell could not complete the file operation (code ") + row.text + ")");
    }
    // A call that failed without a code never reads as the success text, whatever its fallback.
    EXPECT_EQ(failure_reason(0, MsgShellOperationFailed), "The system reported the failure without an error code");
    EXPECT_EQ(failure_reason(2, MsgShellOperationFailed), sys::system_message(2));
    try {
        throw_error(0);
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "The system reported the failure without an error code");
    }
}

TEST(Parameters, AnIndexOutsideTheRowIsRefused) {
    FakeHost h;
    // What lies after the two parameters is no text of the action's.
    const char* params[] = {"a", "[Res]", "not a parameter"};
    Call c(131, params, 2);
    EXPECT_STREQ(c.c_str(1), "[Res]");
    for (int i : {2, 3, -1, INT32_MIN}) {
        SCOPED_TRACE(i);
        EXPECT_THROW(c.c_str(i), std::out_of_range);
        EXPECT_THROW(c.set(i, "x"), std::out_of_range);
    }
    EXPECT_TRUE(h.writes.empty());
    EXPECT_THROW(c.fail("m", 2), std::out_of_range);
    EXPECT_EQ(h.writes, (std::vector<std::pair<std::string, std::string>>{{"LastError", "m"}}));
}

TEST(Reports, UnhandledFailuresCarryOnlyTheModulesOwnMessages) {
    struct Row {
        const char* note;
        std::exception_ptr error;
        std::string message;
    } rows[] = {
        {"the module's own failure", std::make_exception_ptr(Failure("Cannot open file")), "Cannot open file"},
        {"memory", std::make_exception_ptr(std::bad_alloc()), "Out of memory"},
        {"a text too long", std::make_exception_ptr(std::length_error("basic_string::_M_create")),
         "The result is too large for a text"},
        {"a library's own text", std::make_exception_ptr(std::runtime_error("vector::_M_range_check: %s")),
         "Unexpected failure"},
        {"a refused index", std::make_exception_ptr(std::out_of_range("index")), "Unexpected failure"},
        {"no exception type at all", std::make_exception_ptr(42), "Unexpected failure"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(unhandled_message(row.error), row.message);
    }
}

TEST(Format1, ReplacesOnlyTheFirstPlaceholder) {
    EXPECT_EQ(format1("a %s b %s", "%s%n"), "a %s%n b %s");
    EXPECT_EQ(format1("none", "x"), "none");
}

TEST(Bridge, CallbacksTheHostHasNotGivenAreSkipped) {
    ov::Callbacks saved = g_host;
    g_host = Callbacks{};
    const char* params[] = {"G"};
    EXPECT_TRUE(dispatch(13, params));  // writes nowhere, and does not crash
    EXPECT_EQ(host::get_variable("X"), "");
    host::run_script("SaveVariables \"x\"");
    announce_catalogue();
    g_host = saved;
}

// A replacement is written beside its target, in the target's own folder, under a name of
// this process and a count, so that its swap is a rename on the same volume.
TEST(ReplacementName, StandsInTheTargetsFolder) {
    struct Row {
        const char* full_path;
        std::uint32_t process, count;
        const char* name;
    } rows[] = {
        {"C:\\MyPub\\scores.txt", 0x1A2B, 1, "C:\\MyPub\\~ov1a2b-1.tmp"},
        {"C:\\scores.txt", 8, 255, "C:\\~ov8-ff.tmp"},
        {"\\\\server\\share\\dir\\a.bmp", 0xFFFFFFFFu, 0x10, "\\\\server\\share\\dir\\~ovffffffff-10.tmp"},
        {"/tmp/pub/scores.txt", 42, 7, "/tmp/pub/~ov2a-7.tmp"},
        {"C:\\MyPub/mixed\\x", 1, 1, "C:\\MyPub/mixed\\~ov1-1.tmp"},  // the last separator counts
        {"C:\\MyPub\\", 1, 2, "C:\\MyPub\\~ov1-2.tmp"},
        {"scores.txt", 3, 4, "~ov3-4.tmp"},  // no folder: the current one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.full_path);
        EXPECT_EQ(sys::replacement_name(row.full_path, row.process, row.count), row.name);
    }
}
