// Time of ovLineNumber inside one process: the module loaded by a minimal host that keeps no
// copy of the result, so the figures are the search's own, without any Wine start.
//   line_number_win PLUGIN FILE NEEDLE FLAG [RUNS [text]]
// Runs the action RUNS times (default 9) on FILE (with "text": on its contents given as the
// source text) and prints the line it found, then the
// fastest and the median time of one call; then the same for reading the file alone, front to
// back as the action reads it (256 KiB at a time to a page boundary, sequential scan), the two
// alternated.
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

// The file read to its end the way the search reads it, keeping nothing.
bool read_alone(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // On a page boundary, as the action reads: a destination a few bytes past one makes the
    // system's copy much slower.
    constexpr DWORD kWindow = 256 * 1024;
    static void* const buffer = VirtualAlloc(nullptr, kWindow, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    DWORD got = 0;
    bool ok = buffer != nullptr;
    while (ok && (ok = ReadFile(file, buffer, kWindow, &got, nullptr) != 0) && got) {
    }
    CloseHandle(file);
    return ok;
}

double elapsed_ms(const LARGE_INTEGER& t0, const LARGE_INTEGER& t1, const LARGE_INTEGER& f) {
    return 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: line_number_win PLUGIN FILE NEEDLE FLAG [RUNS [text]]\n");
        return 2;
    }
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 9;
    const bench::ExecFn exec = bench::load_plugin(argv[1], &cb_set_var);
    if (!exec) return 2;

    // "text": the file's contents given as the source, as a script holding the text would.
    std::string contents;
    if (argc > 6 && std::strcmp(argv[6], "text") == 0) {
        std::FILE* in = std::fopen(argv[2], "rb");
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 2;
        }
        char chunk[1 << 16];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) contents.append(chunk, n);
        std::fclose(in);
    }
    const char* params[] = {contents.empty() ? argv[2] : contents.c_str(), argv[3], argv[4], "R"};
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    std::vector<double> ms, read_ms;
    std::int32_t flag = 0;
    for (int i = 0; i < runs; ++i) {
        g_result.clear();
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        flag = exec(kLineNumber, params);
        QueryPerformanceCounter(&t1);
        if (!read_alone(argv[2])) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 2;
        }
        QueryPerformanceCounter(&t2);
        ms.push_back(elapsed_ms(t0, t1, f));
        read_ms.push_back(elapsed_ms(t1, t2, f));
    }
    std::sort(ms.begin(), ms.end());
    std::sort(read_ms.begin(), read_ms.end());
    std::printf("ovLineNumber -> %d, line %s%s%s\n", flag, g_result.c_str(), g_last_error.empty() ? "" : ", ",
                g_last_error.c_str());
    std::printf("one call: fastest %.1f ms, median %.1f ms (%d runs)\n", ms.front(), ms[ms.size() / 2], runs);
    std::printf("reading alone: fastest %.1f ms, median %.1f ms\n", read_ms.front(), read_ms[read_ms.size() / 2]);
    return flag ? 0 : 1;
}
