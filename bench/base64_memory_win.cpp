// Time and memory of ovBase64EncodeFile / ovBase64DecodeFile inside one process, with a host
// that keeps no copy of the result (it only measures it), so the figures are the module's.
//   base64_memory_win PLUGIN encode FILE [RUNS]
//   base64_memory_win PLUGIN decode BASE64_FILE OUT_FILE [RUNS]
// Prints the action's time and the growth of the working set and of the private bytes
// (PagefileUsage) from just before the call to their peaks during it, as multiples of the
// file size (the plain file for encode, the decoded file for decode). With RUNS the action
// then runs that many times more, and the fastest and the median time of one call follow.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_host_win.h"

namespace {

std::size_t g_result_length = 0;
std::string g_result_head, g_last_error;

NBCALL void cb_set_var(const char* name, const char* value) {
    if (std::strcmp(name, "LastError") == 0) {
        g_last_error = value;
        return;
    }
    g_result_length = std::strlen(value);
    g_result_head.assign(value, g_result_length < 16 ? g_result_length : 16);
}

PROCESS_MEMORY_COUNTERS counters() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
    return c;
}

std::uint64_t file_size(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d)) return 0;
    return (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

double mib(std::size_t n) { return n / 1048576.0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[2], "decode") == 0 && argc < 5)) {
        std::fprintf(stderr, "usage: base64_memory_win PLUGIN encode FILE [RUNS] | PLUGIN decode BASE64_FILE OUT_FILE [RUNS]\n");
        return 2;
    }
    bool encode = std::strcmp(argv[2], "encode") == 0;
    const bench::ExecFn exec = bench::load_plugin(argv[1], &cb_set_var);
    if (!exec) return 2;

    // The host's own copy of the Base64 text exists before the call.
    std::string text;
    if (!encode) {
        std::uint64_t n = file_size(argv[3]);
        text.resize(static_cast<std::size_t>(n));
        std::ifstream in(argv[3], std::ios::binary);
        in.read(text.data(), static_cast<std::streamsize>(n));
    }
    std::string result_var = "R";
    const char* params[3];
    std::int32_t number;
    if (encode) {
        number = 100;
        params[0] = argv[3];
        params[1] = result_var.c_str();
    } else {
        number = 101;
        params[0] = text.c_str();
        params[1] = argv[4];
        params[2] = result_var.c_str();
    }

    PROCESS_MEMORY_COUNTERS before = counters();
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    std::int32_t flag = exec(number, params);
    QueryPerformanceCounter(&t1);
    PROCESS_MEMORY_COUNTERS after = counters();

    std::size_t base = static_cast<std::size_t>(file_size(encode ? argv[3] : argv[4]));
    double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
    std::size_t ws = after.PeakWorkingSetSize > before.WorkingSetSize ? after.PeakWorkingSetSize - before.WorkingSetSize : 0;
    std::size_t pf = after.PeakPagefileUsage > before.PagefileUsage ? after.PeakPagefileUsage - before.PagefileUsage : 0;
    std::printf("%s -> %d  %s\n", encode ? "ovBase64EncodeFile" : "ovBase64DecodeFile", flag,
                g_last_error.empty() ? "" : g_last_error.c_str());
    std::printf("file            %10.2f MiB\n", mib(base));
    if (encode) std::printf("result text     %10.2f MiB (%s...)\n", mib(g_result_length), g_result_head.c_str());
    std::printf("action time     %10.1f ms\n", ms);
    std::printf("working set     before %8.2f MiB, peak %8.2f MiB, growth %8.2f MiB = %.3f x file\n",
                mib(before.WorkingSetSize), mib(after.PeakWorkingSetSize), mib(ws), base ? double(ws) / base : 0.0);
    std::printf("private bytes   before %8.2f MiB, peak %8.2f MiB, growth %8.2f MiB = %.3f x file\n",
                mib(before.PagefileUsage), mib(after.PeakPagefileUsage), mib(pf), base ? double(pf) / base : 0.0);

    const int runs_at = encode ? 4 : 5;
    const int runs = argc > runs_at ? std::atoi(argv[runs_at]) : 0;
    if (runs > 0) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QueryPerformanceCounter(&t0);
            flag = exec(number, params) && flag;
            QueryPerformanceCounter(&t1);
            times.push_back(1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart));
        }
        std::sort(times.begin(), times.end());
        std::printf("one call        fastest %.1f ms, median %.1f ms (%d runs)\n", times.front(), times[times.size() / 2], runs);
    }
    return flag ? 0 : 1;
}
