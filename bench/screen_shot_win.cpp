// Time of a full-screen shot to a BMP file inside one process: ovScreenShot called through
// the module's export, against the plain GDI copy-and-write of the same screen done here
// (window DC of the desktop, one block copy, GetDIBits, one file written in place).
//   screen_shot_win PLUGIN OUT_FOLDER [RUNS]
// Prints the minimum, median and mean of each in milliseconds, and whether the two files
// are the same bytes.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_host_win.h"

namespace {

std::string g_last_error;

NBCALL void cb_set_var(const char* name, const char* value) {
    if (std::strcmp(name, "LastError") == 0) g_last_error = value;
}

constexpr std::int32_t kScreenShot = 71;

double now_ms() {
    static LARGE_INTEGER f = [] {
        LARGE_INTEGER q;
        QueryPerformanceFrequency(&q);
        return q;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

void put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
void put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The plain way: what a small program of its own would do.
bool plain_shot(const char* path) {
    HWND desktop = GetDesktopWindow();
    HDC source = GetWindowDC(desktop);
    RECT r{};
    GetWindowRect(desktop, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int bits = GetDeviceCaps(source, BITSPIXEL) * GetDeviceCaps(source, PLANES);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
    SelectObject(memory, old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    const std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    std::vector<std::uint8_t> file(54 + stride * h);
    GetDIBits(source, bitmap, 0, static_cast<UINT>(h), file.data() + 54, &info, DIB_RGB_COLORS);
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * h);
    info.bmiHeader.biClrUsed = info.bmiHeader.biClrImportant = 0;
    file[0] = 'B';
    file[1] = 'M';
    put32(&file[2], static_cast<std::uint32_t>(file.size()));
    put16(&file[6], 0);
    put16(&file[8], 0);
    put32(&file[10], 54);
    std::memcpy(&file[14], &info.bmiHeader, 40);

    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    const bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, file.data(), static_cast<DWORD>(file.size()), &put, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(desktop, source);
    return ok;
}

std::string whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void report(const char* name, std::vector<double> t) {
    std::sort(t.begin(), t.end());
    double sum = 0;
    for (double v : t) sum += v;
    std::printf("%-34s min %7.2f ms   median %7.2f ms   mean %7.2f ms   (%zu runs)\n", name, t.front(), t[t.size() / 2],
                sum / static_cast<double>(t.size()), t.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screen_shot_win PLUGIN OUT_FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
    const bench::ExecFn exec = bench::load_plugin(argv[1], &cb_set_var);
    if (!exec) return 2;

    const std::string module_file = std::string(argv[2]) + "\\module.bmp";
    const std::string plain_file = std::string(argv[2]) + "\\plain.bmp";
    // One of each first: the files exist, the caches are warm.
    const char* first[2] = {module_file.c_str(), "R"};
    exec(kScreenShot, first);
    plain_shot(plain_file.c_str());
    std::printf("screen %dx%d, %d bits per pixel, file %zu bytes\n", GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN), [] {
                    HDC dc = GetDC(nullptr);
                    int b = GetDeviceCaps(dc, BITSPIXEL);
                    ReleaseDC(nullptr, dc);
                    return b;
                }(),
                whole(module_file).size());

    // Over an earlier file of the same name, and to a name that is new each time (removed
    // again outside the timing). Taken in turns, each going first every other round, so that
    // neither always follows the other's file write.
    for (bool fresh : {false, true}) {
        std::vector<double> module_ms, plain_ms;
        for (int i = 0; i < 2 * runs; ++i) {
            const bool module_turn = (i % 2 == 0) == ((i / 2) % 2 == 0);
            const std::string path = fresh ? std::string(argv[2]) + "\\new" + std::to_string(i) + ".bmp"
                                           : module_turn ? module_file : plain_file;
            const char* params[2] = {path.c_str(), "R"};
            const double t0 = now_ms();
            const bool ok = module_turn ? exec(kScreenShot, params) == 1 : plain_shot(path.c_str());
            const double t1 = now_ms();
            if (!ok) {
                std::fprintf(stderr, "%s failed: %s\n", module_turn ? "ovScreenShot" : "the plain shot",
                             g_last_error.c_str());
                return 1;
            }
            if (fresh) DeleteFileA(path.c_str());
            (module_turn ? module_ms : plain_ms).push_back(t1 - t0);
        }
        std::printf("%s:\n", fresh ? "to a new file" : "over an earlier file");
        report("  ovScreenShot (in-call)", module_ms);
        report("  plain GDI copy-and-write", plain_ms);
    }
    std::printf("files identical: %s\n", whole(module_file) == whole(plain_file) ? "yes" : "no");
    return 0;
}
