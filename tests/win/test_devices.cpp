// Device names given where a file is expected (NUL, AUX, COM1): the actions that read or
// wipe a file refuse anything that is not a disk file, instead of reading a device that may
// never answer (the host would hang) or writing wipe patterns to it.
#include "ovtest.h"

namespace {
bool looks_like_a_file(const char* path) {
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

TEST(DeviceNames, ReadersAndTheWipeRefuseThem) {
    ovtest::Watchdog dog(60);
    ovtest::Loaded m;
    int tried = 0;
    // (CON does not open at all in a program without a console: the open failure is reported.)
    for (const char* device : {"NUL", "AUX", "COM1"}) {
        SCOPED_TRACE(device);
        // Only a name the file-existence test accepts reaches the open; others are plain text.
        if (!looks_like_a_file(device)) continue;
        ++tried;
        std::string message = std::string("The file \"") + device + "\" is not a disk file";
        struct Row {
            const char* action;
            std::vector<std::string> params;
        } rows[] = {
            {"ovLineNumber", {device, "x", "1", "R"}},
            {"ovLineNumberEx", {device, "x", "1", "L", "N"}},
            {"ovBase64EncodeFile", {device, "R"}},
            {"ovWipeFile", {device, "0", "R"}},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.action);
            m.clear();
            EXPECT_EQ(m.run(r.action, r.params), 0);
            auto w = m.writes();
            ASSERT_FALSE(w.empty());
            EXPECT_EQ(w.back(), (std::pair<std::string, std::string>{"LastError", message}));
        }
    }
    // NUL is a device on every Windows and under Wine.
    EXPECT_GE(tried, 1);
}
