// Every action of the module, called through the stand-in host with hostile parameters:
// each call answers 0 or 1, writes only into the variables it was given (and LastError),
// and the host process lives on. New executors are swept as soon as they exist.
// OV_TEST_USES_DESKTOP (window and mouse actions touch the shared desktop)
#include <cstdio>
#include <set>

#include "ovtest.h"

namespace {

// Left to their own tests: actions that end the session or the machine, terminate
// processes, destroy files, show modal windows, or wait on the network or click the mouse for
// as long as a parameter says.
const std::set<std::string> kOwnTestsOnly = {
    "ovLogOff", "ovPowerOff", "ovReboot", "ovRestart", "ovShutdown", "ovSuspend", "ovHibernate",  // session, machine
    "ovMonitorOff", "ovMonitorOn",                                                               // display power
    "ovKillProgram",                                                                             // processes
    "ovWipeFile", "ovFileOperation",                                                             // destroy files
    "ovFontDialog", "ovColorDialog", "ovFolderDialog", "ovOpenFileDialog", "ovSaveFileDialog",   // modal windows
    "ovOpenImageDialog", "ovSaveImageDialog", "ovShellAbout", "ovScreenAreaShot",
    "ovOpenHelpToc", "ovOpenHelpIndex", "ovOpenHelpSearch", "ovOpenHelpTheme",                   // help viewer windows
    "ovIsHostAlive",                                                                             // network wait
    "ovClickMouse",                                                 // clicks and pauses for as many as a parameter says
};

struct Fixture {
    std::string dir, file, missing;
};

std::vector<std::string> hostile_texts(const Fixture& f) {
    return {
        "",
        "   ",
        std::string(1 << 20, 'A'),
        std::string("\x01\x02\t\r\n\x1b\x7f\xff\x80", 9),
        "%s%n%x%p%s%s%s%n",
        "-2147483649",
        "99999999999999999999",
        "$FFFFFFFFF",
        "|||,,,***",
        "\"\"\"'''",
        f.dir,                 // a folder where a file is expected
        f.missing,             // a path that does not exist
        f.file,                // a real small file
        f.dir + "\\*",
        std::string(300, '\\'),
    };
}

const std::vector<std::string> kHostileNumbers = {
    "0", "-1", "2147483647", "-2147483648", "2147483648", "99999999999", "$FFFFFFFF", "abc", "", " 1",
};

bool call_is_sound(ovtest::Loaded& m, const nbhost::CatalogueEntry& e, const std::vector<std::string>& params) {
    std::fprintf(stderr, "%s\n", e.name.c_str());  // the last line names the culprit if the process dies
    std::fflush(stderr);
    m.clear();
    std::int32_t r = m.host().exec(e.number, params);
    EXPECT_TRUE(r == 0 || r == 1) << e.name << " answered " << r;
    if (e.name != "ovSetVar") {
        for (const auto& [name, value] : m.writes()) {
            bool ours = name == "LastError";
            for (std::size_t i = 0; i < params.size(); ++i)
                if (e.codes[i] == 6 && name.compare(0, params[i].size(), params[i]) == 0) ours = true;
            EXPECT_TRUE(ours) << e.name << " wrote " << name;
        }
    }
    return r == 0 || r == 1;
}

}  // namespace

TEST(HostileInput, EveryActionAnswersAndTheHostLivesOn) {
    ovtest::Watchdog watchdog(540);
    ovtest::Loaded m;
    Fixture f;
    f.dir = ovtest::scratch_dir();
    f.file = f.dir + "\\small.txt";
    f.missing = f.dir + "\\missing\\nothing.txt";
    ovtest::write_file(f.file, "line one\r\nline two\r\n");
    // Relative paths land in the scratch folder.
    ASSERT_TRUE(SetCurrentDirectoryA(f.dir.c_str()));
    m.host().create_windows();

    const auto texts = hostile_texts(f);
    int swept = 0;
    for (const auto& e : m.host().catalogue) {
        if (e.number == 0 || kOwnTestsOnly.count(e.name)) continue;
        SCOPED_TRACE(e.name);
        ++swept;
        auto result_name = [](std::size_t i) {
            std::string name = "R";
            name += std::to_string(i);
            name += '_';
            return name;
        };
        // Every parameter hostile at once.
        for (std::size_t k = 0; k < texts.size(); ++k) {
            std::vector<std::string> params;
            for (std::size_t i = 0; i < static_cast<std::size_t>(e.count); ++i) {
                if (e.codes[i] == 1) params.push_back(texts[(k + i) % texts.size()]);
                else if (e.codes[i] == 3) params.push_back(kHostileNumbers[(k + i) % kHostileNumbers.size()]);
                else params.push_back(result_name(i));
            }
            ASSERT_TRUE(call_is_sound(m, e, params));
        }
        // One parameter hostile, the others plain.
        for (std::size_t at = 0; at < static_cast<std::size_t>(e.count); ++at) {
            if (e.codes[at] == 6) continue;
            const auto& values = e.codes[at] == 1 ? texts : kHostileNumbers;
            for (const auto& v : values) {
                std::vector<std::string> params;
                for (std::size_t i = 0; i < static_cast<std::size_t>(e.count); ++i) {
                    if (i == at) params.push_back(v);
                    else if (e.codes[i] == 1) params.push_back("abc");
                    else if (e.codes[i] == 3) params.push_back("2");
                    else params.push_back(result_name(i));
                }
                ASSERT_TRUE(call_is_sound(m, e, params));
            }
        }
    }
    EXPECT_EQ(swept, 135 - static_cast<int>(kOwnTestsOnly.size()));
    SetCurrentDirectoryA("C:\\");
}
