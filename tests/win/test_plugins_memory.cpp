// The inspection actions called many times in one process, as a publication that inspects
// plug-ins all day does: each call takes nothing with it, so the process's private bytes stay
// flat after the first calls. Against the small fixture plug-in of the inspection tests,
// which follows the host's rules (identity texts in global memory, the blocks it replaces
// freed). A program of its own, so that its long loop runs beside the other programs.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ovtest.h"

namespace {

// The process's private bytes: the commit charge, which Windows reports in both fields and
// Wine in PagefileUsage only (its PrivateUsage reads 0).
SIZE_T private_bytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PrivateUsage > counters.PagefileUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

struct Row {
    const char* action;
    std::vector<std::string> params;
    int calls;
};

constexpr int kFirstStep = 2000;       // the calls after which the process is taken as settled
constexpr int kSamples = 8;            // readings after the first step, evenly spaced
constexpr SIZE_T kFlat = 64 * 1024;    // what the readings may rise above the first one

TEST(PluginsMemory, InspectionCallsLeaveThePrivateBytesFlat) {
    ovtest::Watchdog watchdog(570);
    ovtest::Loaded m;
    const std::string path = ovtest::own_dir() + "\\plugins\\fx_host.nbr";
    // ovNbpHint and ovNbpAuthor take the same road as ovNbpName to their one text.
    const Row rows[] = {
        {"ovNbpName", {path, "R"}, 50000},
        {"ovNbpActions", {path, "Act", "N", "S"}, 50000},
        {"ovNbpHint", {path, "R"}, 6000},
        {"ovNbpAuthor", {path, "R"}, 6000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        const DWORD start = GetTickCount();
        for (int i = 0; i < kFirstStep; ++i) {
            m.clear();
            ASSERT_EQ(m.run(row.action, row.params), 1) << m.var("LastError");
        }
        const SIZE_T first = private_bytes();
        SIZE_T highest = first;
        const int step = (row.calls - kFirstStep) / kSamples;
        for (int i = kFirstStep; i < row.calls; ++i) {
            m.clear();
            ASSERT_EQ(m.run(row.action, row.params), 1) << m.var("LastError");
            if ((i - kFirstStep + 1) % step == 0) highest = std::max(highest, private_bytes());
        }
        // The answer is still the first call's.
        if (row.params.size() == 2) EXPECT_FALSE(m.var("R").empty());
        else EXPECT_EQ(m.var("N"), "4");
        std::printf("%-13s %6d calls in %5.1f s: private bytes %+.1f KB after the first %d (%+.2f bytes a call)\n",
                    row.action, row.calls, (GetTickCount() - start) / 1000.0,
                    (static_cast<double>(highest) - static_cast<double>(first)) / 1024.0, kFirstStep,
                    (static_cast<double>(highest) - static_cast<double>(first)) / (row.calls - kFirstStep));
        EXPECT_LE(highest - first, kFlat) << "private bytes grew from " << first << " to " << highest;
    }
}

}  // namespace
