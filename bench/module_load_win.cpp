// The cost of loading the module as the host loads it at a publication's start: LoadLibrary,
// the identity, the three registrations and one action (ovStartsStr), against the same steps
// on an empty library built by the same compiler with the same options, in alternated pairs
// inside one process. Each step's FreeLibrary follows untimed.
//   module_load_win MODULE EMPTY RUNS host|bare
// host: the libraries an authoring host (a Delphi VCL program) has loaded already are loaded
// first and stay; bare: nothing is (each load then also loads and frees the system libraries
// the file imports). Prints the minimum and the median of each in milliseconds and the ratio of
// the medians; exits non-zero when the action's answer is wrong.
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

std::string g_result;

NBCALL void cb_set_var(const char* name, const char* value) {
    if (std::strcmp(name, "R") == 0) g_result = value;
}

constexpr std::int32_t kStartsStr = 1;

// One load as the host does it, timed up to the action's return; then the free.
double one_load(const char* path) {
    const double t0 = bench::now_ms();
    const bench::ExecFn exec = bench::load_plugin(path, &cb_set_var);
    if (!exec) std::exit(2);
    const char* params[] = {"Hello", "He", "R"};
    g_result.clear();
    const std::int32_t answer = exec(kStartsStr, params);
    const double t1 = bench::now_ms();
    FreeLibrary(GetModuleHandleA(path));
    return answer == 1 ? t1 - t0 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[4], "host") != 0 && std::strcmp(argv[4], "bare") != 0)) {
        std::fprintf(stderr, "usage: module_load_win MODULE EMPTY RUNS host|bare\n");
        return 2;
    }
    const char* module = argv[1];
    const char* empty = argv[2];
    const int runs = std::max(1, std::atoi(argv[3]));
    const bool host = std::strcmp(argv[4], "host") == 0;
    if (host)
        for (const char* library : {"user32", "gdi32", "advapi32", "ole32", "oleaut32", "comctl32", "comdlg32", "shell32"})
            if (!LoadLibraryA(library)) {
                std::fprintf(stderr, "cannot load %s\n", library);
                return 2;
            }
    std::vector<double> ov, peer;
    for (int i = 0; i < runs; ++i) {
        const double t = one_load(module);
        if (t < 0 || g_result != "True") {
            std::fprintf(stderr, "ovStartsStr answered \"%s\"\n", g_result.c_str());
            return 1;
        }
        ov.push_back(t);
        peer.push_back(one_load(empty));
    }
    std::printf("%-6s %6s %10s %10s %10s %10s %8s\n", "libs", "runs", "ov min", "ov median", "empty min",
                "empty med", "ratio");
    std::printf("%-6s %6d %10.3f %10.3f %10.3f %10.3f %8.2f\n", argv[4], runs, *std::min_element(ov.begin(), ov.end()),
                bench::median(ov), *std::min_element(peer.begin(), peer.end()), bench::median(peer),
                bench::median(ov) / bench::median(peer));
    return 0;
}
