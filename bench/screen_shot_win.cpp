// Time of a shot to a BMP file inside one process: ovScreenShot and ovHandleShot called
// through the module's exports, against the plain GDI capture done by a small program of the
// bench's own (window DC, one block copy into a compatible bitmap, GetDIBits, the file image
// in one buffer). At 32 bits the module copies into a DIB section instead and writes its rows
// as they are; the files must come out the same bytes.
//   screen_shot_win PLUGIN OUT_FOLDER [RUNS]
// Two peers, each the plain way for its case:
// - to a new file: the file created under its name and written in one go;
// - over an earlier file, the safe way: the file written under a temporary name beside the
//   target, flushed, and renamed over it (MoveFileEx, replacing, write-through), so that a
//   failure half-way never empties the earlier file. That is what the module promises too.
// Each case runs the module and its peer in alternated pairs (each going first every other
// pair) and prints the minimum, median and mean of each in milliseconds and the ratio of the
// medians; at the end, whether the module's and the peer's files are the same bytes.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_host_win.h"

namespace {

std::string g_last_error;

NBCALL void cb_set_var(const char* name, const char* value) {
    if (std::strcmp(name, "LastError") == 0) g_last_error = value;
}

constexpr std::int32_t kHandleShot = 70;
constexpr std::int32_t kScreenShot = 71;

void put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
void put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The plain capture: the window's whole rectangle (the desktop window is the screen) copied
// from its window DC and read back as a bottom-up DIB at the display's depth, into the one
// buffer that is then written: header and pixels.
struct Image {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

Image plain_capture(HWND window) {
    HDC source = GetWindowDC(window);
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int bits = GetDeviceCaps(source, BITSPIXEL) * GetDeviceCaps(source, PLANES);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bits);
    info.bmiHeader.biCompression = BI_RGB;
    const std::size_t stride = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    Image image;
    image.size = 54 + stride * h;
    image.bytes.reset(new std::uint8_t[image.size]);  // every byte is written below
    GetDIBits(source, bitmap, 0, static_cast<UINT>(h), image.bytes.get() + 54, &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    ReleaseDC(window, source);
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * h);
    info.bmiHeader.biClrUsed = info.bmiHeader.biClrImportant = 0;
    std::uint8_t* file = image.bytes.get();
    file[0] = 'B';
    file[1] = 'M';
    put32(file + 2, static_cast<std::uint32_t>(image.size));
    put16(file + 6, 0);
    put16(file + 8, 0);
    put32(file + 10, 54);
    std::memcpy(file + 14, &info.bmiHeader, 40);
    return image;
}

bool write_bytes(HANDLE f, const Image& image) {
    DWORD put = 0;
    return WriteFile(f, image.bytes.get(), static_cast<DWORD>(image.size), &put, nullptr) && put == image.size;
}

// To a new name: created and written in place.
bool plain_new(HWND window, const char* path) {
    const Image image = plain_capture(window);
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const bool ok = write_bytes(f, image);
    CloseHandle(f);
    return ok;
}

// Over an earlier file, the safe way: beside it, flushed, renamed over it.
bool safe_replace(HWND window, const char* path) {
    const Image image = plain_capture(window);
    const std::string temporary = std::string(path) + ".new";
    HANDLE f = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    const bool ok = write_bytes(f, image) && FlushFileBuffers(f);
    CloseHandle(f);
    if (ok && MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DeleteFileA(temporary.c_str());
    return false;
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
    std::printf("    %-30s min %7.2f ms   median %7.2f ms   mean %7.2f ms   (%zu runs)\n", name, t.front(), bench::median(t),
                sum / static_cast<double>(t.size()), t.size());
}

// A window of the bench's own, painted in bands, to shoot by its handle.
LRESULT CALLBACK band_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT c{};
        GetClientRect(w, &c);
        for (int y = 0; y < c.bottom; y += 16) {
            RECT band{0, y, c.right, y + 16};
            HBRUSH b = CreateSolidBrush(RGB((y * 7) & 0xFF, (y * 3) & 0xFF, 255 - (y & 0xFF)));
            FillRect(dc, &band, b);
            DeleteObject(b);
        }
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

HWND make_window() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = band_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ovBenchShotWindow";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "shot bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                             640, 480, nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(w);
    for (int i = 0; i < 20; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
    return w;
}

struct Target {
    const char* name;
    HWND window;
    std::int32_t action;
    std::string handle;  // ovHandleShot's second parameter
};

bool module_shot(bench::ExecFn exec, const Target& t, const std::string& path) {
    const char* with_handle[3] = {path.c_str(), t.handle.c_str(), "R"};
    const char* plain[2] = {path.c_str(), "R"};
    return exec(t.action, t.action == kHandleShot ? with_handle : plain) == 1;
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
    const std::string out = argv[2];

    HWND window = make_window();
    const Target targets[] = {
        {"screen (ovScreenShot)", GetDesktopWindow(), kScreenShot, ""},
        {"window (ovHandleShot)", window, kHandleShot,
         std::to_string(static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)))},
    };
    HDC screen = GetDC(nullptr);
    std::printf("screen %dx%d, %d bits per pixel; window 640x480\n", GetSystemMetrics(SM_CXSCREEN),
                GetSystemMetrics(SM_CYSCREEN), GetDeviceCaps(screen, BITSPIXEL));
    ReleaseDC(nullptr, screen);

    bool identical = true;
    for (const Target& t : targets) {
        const std::string module_file = out + "\\module.bmp", peer_file = out + "\\peer.bmp";
        // One of each first: the files exist, the caches are warm.
        if (!module_shot(exec, t, module_file) || !safe_replace(t.window, peer_file.c_str())) {
            std::fprintf(stderr, "%s: the first shot failed: %s\n", t.name, g_last_error.c_str());
            return 1;
        }
        std::printf("%s, file %zu bytes\n", t.name, whole(module_file).size());
        for (bool fresh : {true, false}) {
            std::vector<double> module_ms, peer_ms;
            for (int i = 0; i < 2 * runs; ++i) {
                const bool module_turn = (i % 2 == 0) == ((i / 2) % 2 == 0);
                const std::string path = fresh ? out + "\\new" + std::to_string(i) + ".bmp"
                                               : module_turn ? module_file : peer_file;
                const double t0 = bench::now_ms();
                const bool ok = module_turn ? module_shot(exec, t, path)
                                            : fresh ? plain_new(t.window, path.c_str())
                                                    : safe_replace(t.window, path.c_str());
                const double t1 = bench::now_ms();
                if (!ok) {
                    std::fprintf(stderr, "%s failed: %s\n", module_turn ? "the module's shot" : "the peer's shot",
                                 g_last_error.c_str());
                    return 1;
                }
                if (fresh) DeleteFileA(path.c_str());  // outside the timing
                (module_turn ? module_ms : peer_ms).push_back(t1 - t0);
            }
            std::printf("  %s:\n", fresh ? "to a new file" : "over an earlier file");
            report("module (in-call)", module_ms);
            report(fresh ? "plain peer: written in place" : "safe peer: beside, renamed", peer_ms);
            std::printf("    ratio of the medians: %.3f\n", bench::median(module_ms) / bench::median(peer_ms));
        }
        const bool same = whole(module_file) == whole(peer_file);
        std::printf("  files identical: %s\n", same ? "yes" : "no");
        identical = identical && same;
        DeleteFileA(module_file.c_str());
        DeleteFileA(peer_file.c_str());
    }
    DestroyWindow(window);
    return identical ? 0 : 1;
}
