// OV_TEST_USES_DESKTOP
#include <cstdio>
#include "dialog_driver.h"
#include "ovtest.h"

namespace {
BOOL CALLBACK dump(HWND w, LPARAM) {
    RECT r{};
    GetWindowRect(w, &r);
    std::printf("  id=%#x cls=%s vis=%d en=%d text=[%s] rect=%ld,%ld,%ld,%ld parent=%p\n", GetDlgCtrlID(w),
                ovtest::window_class(w).c_str(), IsWindowVisible(w), IsWindowEnabled(w),
                ovtest::window_text(w).substr(0, 60).c_str(), r.left, r.top, r.right, r.bottom, (void*)GetParent(w));
    return TRUE;
}
void probe(const char* action, std::vector<std::string> params) {
    ovtest::Loaded m;
    m.host().create_windows();
    ovtest::DialogDriver d([&](HWND dlg) {
        RECT r{};
        GetWindowRect(dlg, &r);
        std::printf("%s: title=[%s] rect=%ld,%ld,%ld,%ld owner=%p workform=%p en=%d\n", action,
                    ovtest::window_text(dlg).c_str(), r.left, r.top, r.right, r.bottom, (void*)GetWindow(dlg, GW_OWNER),
                    (void*)m.host().workform(), IsWindowEnabled(m.host().workform()));
        EnumChildWindows(dlg, dump, 0);
        for (HWND c : ovtest::children_of_class(dlg, "ComboBox")) {
            auto e = ovtest::combo_entries(c);
            std::printf("  combo %#x sel=%d:", GetDlgCtrlID(c), ovtest::combo_selection(c));
            for (auto& s : e) std::printf(" [%s]", s.c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
        ovtest::post_cancel(dlg);
    });
    std::printf("result %d\n", m.run(action, params));
    d.join();
    for (auto& [n, v] : m.writes()) std::printf("  %s=%s\n", n.c_str(), v.substr(0, 80).c_str());
    std::printf("active=%p en=%d\n", (void*)GetActiveWindow(), IsWindowEnabled(m.host().workform()));
}
}  // namespace

TEST(Probe, All) {
    ovtest::Watchdog dog(120);
    probe("ovFontDialog", {"Arial|12|255,0,0|Bold+Italic", "F"});
    probe("ovColorDialog", {"10,20,30", "cdFullOpen", "", "C"});
    probe("ovFolderDialog", {"Pick one", "", "", "D"});
    probe("ovOpenFileDialog", {"a.txt", "txt", "Text|*.txt|All|*.*", "2", "C:\\windows", "Open it", "", "O"});
    probe("ovOpenFileDialog", {"a.txt", "txt", "Text|*.txt|All|*.*", "2", "C:\\windows", "Open it", "ofOldStyleDialog", "O"});
}
