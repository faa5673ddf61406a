#include "held_file.h"

namespace ovtest {

namespace {
constexpr const char kMarker[] = " --ovtest-hold-open ";

// In the second copy, this runs before main: open the file, say so, wait to be released.
struct HolderProcess {
    HolderProcess() {
        HelperSide side(kMarker);
        if (!side.active()) return;
        HANDLE file = CreateFileA(side.arguments().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE) ExitProcess(91);
        side.serve(120000);
        CloseHandle(file);
        ExitProcess(0);
    }
};
const HolderProcess g_holder;
}  // namespace

HeldOpen::HeldOpen(const std::string& path) : helper_(kMarker, path) {}

}  // namespace ovtest
