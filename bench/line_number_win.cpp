// Time of ovLineNumber inside one process: the module loaded by a minimal host that keeps no
// copy of the result, so the figures are the search's own, without any Wine start.
//   line_number_win PLUGIN
// Serves requests on stdin, one a line, so that the caller can alternate each call with its
// peer's run:
//   FLAG file|text NEEDLE_HEX PATH
// runs the action once on the file at PATH (with "text": on its contents given as the source
// text, read once and kept), then reads the file alone, front to back as the action reads it
// (256 KiB at a time to a page boundary, sequential scan), and answers
//   RESULT OV_MS READ_MS
// RESULT being what the action wrote ("False" or the line's number). The needle comes in
// hexadecimal: its bytes reach the module as they are, in no code page's conversion.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool read_whole(const char* path, std::string& out) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    out.clear();
    char chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) out.append(chunk, n);
    std::fclose(in);
    return true;
}

bool from_hex(const char* hex, std::string& out) {
    out.clear();
    for (; hex[0] && hex[1]; hex += 2) {
        char pair[3] = {hex[0], hex[1], 0};
        char* end = nullptr;
        const long byte = std::strtol(pair, &end, 16);
        if (*end) return false;
        out += static_cast<char>(byte);
    }
    return !out.empty() && !*hex;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: line_number_win PLUGIN  (requests on stdin)\n");
        return 2;
    }
    const bench::ExecFn exec = bench::load_plugin(argv[1], &cb_set_var);
    if (!exec) return 2;
    std::string contents, contents_of, needle;
    char request[4096];
    while (std::fgets(request, sizeof request, stdin)) {
        request[std::strcspn(request, "\r\n")] = 0;
        char flag[8] = {}, source[8] = {}, hex[2048] = {};
        int used = 0;
        if (std::sscanf(request, "%7s %7s %2047s %n", flag, source, hex, &used) < 3 || !used || !from_hex(hex, needle)) {
            std::fprintf(stderr, "bad request: %s\n", request);
            return 2;
        }
        const char* path = request + used;
        const bool as_text = std::strcmp(source, "text") == 0;
        if (as_text && contents_of != path) {
            if (!read_whole(path, contents)) {
                std::fprintf(stderr, "cannot read %s\n", path);
                return 2;
            }
            contents_of = path;
        }
        const char* params[] = {as_text ? contents.c_str() : path, needle.c_str(), flag, "R"};
        g_result = "(nothing)";
        const double t0 = bench::now_ms();
        exec(kLineNumber, params);
        const double t1 = bench::now_ms();
        if (!read_alone(path)) {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 2;
        }
        const double t2 = bench::now_ms();
        std::printf("%s %.3f %.3f\n", g_result.c_str(), t1 - t0, t2 - t1);
        std::fflush(stdout);
    }
    return 0;
}
