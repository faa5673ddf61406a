// Time of ovLineNumber inside one process: the module loaded by a minimal host that keeps no
// copy of the result, so the figures are the search's own, without any Wine start.
//   line_number_win PLUGIN FILE NEEDLE FLAG [RUNS]
// Runs the action RUNS times (default 9) on FILE and prints the line it found, then the
// fastest and the median time of one call.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_host_win.h"

namespace {

std::string g_result, g_last_error;

NBCALL void cb_set_var(const char* name, const char* value) {
    (std::strcmp(name, "LastError") == 0 ? g_last_error : g_result) = value;
}

constexpr std::int32_t kLineNumber = 22;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: line_number_win PLUGIN FILE NEEDLE FLAG [RUNS]\n");
        return 2;
    }
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 9;
    const bench::ExecFn exec = bench::load_plugin(argv[1], &cb_set_var);
    if (!exec) return 2;

    const char* params[] = {argv[2], argv[3], argv[4], "R"};
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    std::vector<double> ms;
    std::int32_t flag = 0;
    for (int i = 0; i < runs; ++i) {
        g_result.clear();
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        flag = exec(kLineNumber, params);
        QueryPerformanceCounter(&t1);
        ms.push_back(1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("ovLineNumber -> %d, line %s%s%s\n", flag, g_result.c_str(), g_last_error.empty() ? "" : ", ",
                g_last_error.c_str());
    std::printf("one call: fastest %.1f ms, median %.1f ms (%d runs)\n", ms.front(), ms[ms.size() / 2], runs);
    return flag ? 0 : 1;
}
