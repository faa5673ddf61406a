// Every action that writes a file over an earlier one: the earlier file is replaced whole when
// the write succeeds, and stays byte for byte as it was, with nothing new beside it, when the
// write fails half-way. The full-volume failures are real: a small volume (a tmpfs that
// small_volume.sh mounts for the run) filled to the last byte, so that the system's own writes
// run out of space. A replaced file keeps its creation time, attributes, owner and access
// list; a read-only, hidden or system file is not replaced at all.
// OV_TEST_USES_DESKTOP
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "file_security.h"
#include "ovtest.h"
#include "painted_window.h"
#include "recorder.h"

using ovtest::kOwnerAndAccess;
using ovtest::Loaded;
using ovtest::make_private;
using ovtest::security_text;
using ovtest::PaintedWindow;
using Writes = std::vector<std::pair<std::string, std::string>>;

namespace {


std::string windows_file(const char* name) {
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\" + name;
}

std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The old contents every case starts from: not any format a writer makes.
const std::string kEarlier = "earlier contents, kept byte for byte\r\n" + std::string(3000, '\x5a') + "\x01\x02\x03";

// Base64 of "ABC" repeated: 3 * 20,000 bytes, more than a full volume takes.
const std::string kBase64Text = [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "QUJD";
    return s;
}();
const std::string kBigValue(70000, 'v');

// How a writer reports one kind of failure: the reason alone or "Cannot create file "<full
// path>". <reason>" in LastError, and then "False" in the result variable (a reported failure)
// or nothing more (an unhandled failure).
struct Report {
    bool names_file;
    bool result;
};

// One writer: its action and parameters for a target path (in `dir`), how to recognise the
// file it writes, and how it reports a file that cannot be made, bytes that cannot be
// written, and a written file that cannot be finished.
struct Writer {
    const char* action;
    const char* file_name;
    std::function<std::vector<std::string>(const std::string& dir, const std::string& target)> params;
    std::function<void(const std::string& bytes)> check_written;
    Report created, written, finished;
};

Writes report(const Report& form, const std::string& target, DWORD code) {
    std::string text = ovtest::system_text(code);
    if (form.names_file) text = "Cannot create file \"" + ovtest::full_path(target) + "\". " + text;
    Writes out{{"LastError", text}};
    if (form.result) out.emplace_back("R", "False");
    return out;
}

class Writers : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<PaintedWindow>("replacing", WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST,
                                                  RECT{120, 120, 320, 270}, [](int x, int y) {
                                                      return static_cast<std::uint32_t>((x * 3 + y * 5) & 0xFF) * 0x010101u;
                                                  });
        // An icon file to turn into a bitmap, made once on the ordinary scratch folder.
        icon_source_ = ovtest::scratch_dir() + "\\source.ico";
        ASSERT_EQ(m_.run("ovGetFileIcon", {windows_file("notepad.exe"), icon_source_, "R"}), 1);
        m_.host().set("Big", kBigValue);
    }

    std::vector<Writer> writers() const {
        const std::string handle = window_->handle_text();
        const HWND window = window_->get();
        auto bmp = [](const std::string& b) {
            ASSERT_GE(b.size(), 54u);
            EXPECT_EQ(b.substr(0, 2), "BM");
            EXPECT_EQ(le32(b, 2), b.size()) << "the size the file states";
        };
        // The shots name the file when it cannot be made; the shell link's bytes are the
        // shell's, whose failure the action reports, while finishing the file is the module's.
        constexpr Report kShotCreated{true, true}, kShotWritten{false, true}, kNamed{true, false},
            kReported{false, true}, kUnhandled{false, false};
        return {
            {"ovHandleShot", "shot.bmp", [handle](const std::string&, const std::string& t) {
                 return std::vector<std::string>{t, handle, "R"};
             }, bmp, kShotCreated, kShotWritten, kShotWritten},
            {"ovActiveShot", "active.bmp", [window](const std::string&, const std::string& t) {
                 SetForegroundWindow(window);
                 return std::vector<std::string>{t, "R"};
             }, bmp, kShotCreated, kShotWritten, kShotWritten},
            {"ovScreenShot", "screen.bmp", [](const std::string&, const std::string& t) {
                 return std::vector<std::string>{t, "R"};
             }, bmp, kShotCreated, kShotWritten, kShotWritten},
            {"ovGetFileIcon", "icon.ico", [](const std::string&, const std::string& t) {
                 return std::vector<std::string>{windows_file("notepad.exe"), t, "R"};
             }, [](const std::string& b) {
                 ASSERT_GE(b.size(), 22u);
                 EXPECT_EQ(b.substr(0, 4), std::string("\0\0\1\0", 4));
                 EXPECT_EQ(le32(b, 18) + le32(b, 14), b.size()) << "the one image ends the file";
             }, kNamed, kUnhandled, kUnhandled},
            {"ovIcoFileToBmp", "icon.bmp", [this](const std::string&, const std::string& t) {
                 return std::vector<std::string>{icon_source_, t, "R"};
             }, bmp, kNamed, kUnhandled, kUnhandled},
            {"ovBase64DecodeFile", "decoded.bin", [](const std::string&, const std::string& t) {
                 return std::vector<std::string>{kBase64Text, t, "R"};
             }, [](const std::string& b) {
                 std::string expected;
                 for (int i = 0; i < 20000; ++i) expected += "ABC";
                 EXPECT_TRUE(b == expected) << b.size() << " bytes";
             }, kNamed, kReported, kReported},
            {"ovSaveVariables", "saved.txt", [](const std::string&, const std::string& t) {
                 return std::vector<std::string>{"Big", t};
             }, [](const std::string& b) { EXPECT_TRUE(b == "Big=" + kBigValue + "\r\n") << b.size() << " bytes"; },
             kUnhandled, kUnhandled, kUnhandled},
            {"ovAddShortcut", "link.lnk", [](const std::string& dir, const std::string&) {
                 return std::vector<std::string>{dir, windows_file("notepad.exe"), "", "link", "the new one", "R"};
             }, [](const std::string& b) {
                 ASSERT_GE(b.size(), 76u);
                 EXPECT_EQ(b.substr(0, 4), std::string("L\0\0\0", 4)) << "a shell link's header";
             }, kReported, kReported, kUnhandled},
        };
    }

    Loaded m_;
    std::unique_ptr<PaintedWindow> window_;
    std::string icon_source_;
};

TEST_F(Writers, AnEarlierFileIsReplacedWholeAndNothingIsLeftBeside) {
    const std::string dir = ovtest::scratch_dir() + "\\out";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.action);
        const std::string target = dir + "\\" + w.file_name;
        ovtest::write_file(target, kEarlier);
        m_.clear();
        ASSERT_EQ(m_.run(w.action, w.params(dir, target)), 1) << m_.var("LastError");
        EXPECT_FALSE(m_.has("LastError") && !m_.var("LastError").empty()) << m_.var("LastError");
        const std::string now = ovtest::read_file(target);
        EXPECT_NE(now, kEarlier);
        w.check_written(now);
        EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name})) << "no temporary file left";
        // Once more over its own file, and to a name that is new.
        EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 1) << m_.var("LastError");
        w.check_written(ovtest::read_file(target));
        EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name}));
        ASSERT_TRUE(DeleteFileA(target.c_str()));
        EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 1) << m_.var("LastError");
        w.check_written(ovtest::read_file(target));
        EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name}));
        ASSERT_TRUE(DeleteFileA(target.c_str()));
    }
}

std::int64_t creation_time(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    return static_cast<std::int64_t>(ULARGE_INTEGER{{data.ftCreationTime.dwLowDateTime, data.ftCreationTime.dwHighDateTime}}.QuadPart);
}

void set_creation_time(const std::string& path, const SYSTEMTIME& when) {
    FILETIME time{};
    ASSERT_TRUE(SystemTimeToFileTime(&when, &time));
    HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(f, &time, nullptr, nullptr));
    CloseHandle(f);
}

// A spring morning in 2001.
constexpr SYSTEMTIME kIn2001{2001, 3, 0, 15, 9, 30, 0, 0};

std::int64_t filetime_of(const SYSTEMTIME& when) {
    FILETIME time{};
    SystemTimeToFileTime(&when, &time);
    return static_cast<std::int64_t>(ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart);
}

struct SetInfoTag {};
using SetInfoRecorder = ovtest::Recorder<SetInfoTag, BOOL(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD)>;
struct SetSecurityTag {};
using SetSecurityRecorder = ovtest::Recorder<SetSecurityTag, BOOL(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR)>;
struct GetSecurityTag {};
using GetSecurityRecorder =
    ovtest::Recorder<GetSecurityTag, BOOL(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD)>;

TEST_F(Writers, AReplacedFileKeepsItsCreationTimeAttributesOwnerAndAccessList) {
    const std::string dir = ovtest::scratch_dir() + "\\kept";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    // What a file made anew in the folder gets, which each case's own descriptor is not.
    ovtest::write_file(dir + "\\fresh", "");
    const std::string fresh = security_text(dir + "\\fresh");
    ASSERT_TRUE(DeleteFileA((dir + "\\fresh").c_str()));

    // Wine accepts a creation time and forgets it (the file reports another), so what the module
    // asks the system to keep is recorded as well: the basic information of the new file.
    SetInfoRecorder set_info(m_.host().module(), "kernel32.dll", "SetFileInformationByHandle");
    EXPECT_TRUE(set_info.ok()) << "the module gives the new file its times and attributes itself";
    std::vector<FILE_BASIC_INFO> asked;
    set_info.answers([&](HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
        if (kind == FileBasicInfo && size >= sizeof(FILE_BASIC_INFO)) asked.push_back(*static_cast<FILE_BASIC_INFO*>(info));
        return set_info.original()(file, kind, info, size);
    });
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.action);
        const std::string target = dir + "\\" + w.file_name;
        ovtest::write_file(target, kEarlier);
        set_creation_time(target, kIn2001);
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_ARCHIVE));
        make_private(target);
        const std::int64_t created = creation_time(target);
        const DWORD attributes = GetFileAttributesA(target.c_str());
        const std::string security = security_text(target);
        ASSERT_EQ(attributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
        ASSERT_NE(security, fresh) << "the file's access is its own";

        asked.clear();
        m_.clear();
        ASSERT_EQ(m_.run(w.action, w.params(dir, target)), 1) << m_.var("LastError");
        w.check_written(ovtest::read_file(target));
        EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name})) << "no temporary file left";
        EXPECT_EQ(GetFileAttributesA(target.c_str()), attributes);
        EXPECT_EQ(security_text(target), security) << "owner and access list kept";
        if (created == filetime_of(kIn2001)) {
            EXPECT_EQ(creation_time(target), created);
        }  // else Wine, which keeps no creation time: only the request below can be checked
        ASSERT_EQ(asked.size(), 1u) << "the new file is given what the earlier one was, once";
        EXPECT_EQ(asked[0].CreationTime.QuadPart, created);
        EXPECT_EQ(asked[0].FileAttributes, attributes);
        EXPECT_EQ(asked[0].LastWriteTime.QuadPart, 0) << "the new contents keep their own time of writing";
        ASSERT_TRUE(DeleteFileA(target.c_str()));
    }
}

TEST_F(Writers, AReadOnlyHiddenOrSystemFileIsAnAccessDeniedFailureAndStaysAsItWas) {
    // Creating a plain file over a hidden or system one is refused by the system as access
    // denied, and writing a read-only one is; the module refuses them itself before it writes,
    // whatever the volume would let it do (the tests run as root, whom Wine lets write a
    // read-only file).
    const std::string dir = ovtest::scratch_dir() + "\\refused";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    const struct {
        const char* name;
        DWORD attribute;
    } kinds[] = {
        {"read-only", FILE_ATTRIBUTE_READONLY},
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
    };
    for (const Writer& w : writers()) {
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(w.action) + ", " + kind.name);
            const std::string target = dir + "\\" + w.file_name;
            ovtest::write_file(target, kEarlier);
            ASSERT_TRUE(SetFileAttributesA(target.c_str(), kind.attribute));
            ASSERT_EQ(GetFileAttributesA(target.c_str()) & kind.attribute, kind.attribute);
            m_.clear();
            SetLastError(0);
            EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 0);
            EXPECT_EQ(m_.writes(), report(w.created, target, ERROR_ACCESS_DENIED));
            EXPECT_TRUE(ovtest::read_file(target) == kEarlier) << "the earlier file is as it was";
            EXPECT_EQ(GetFileAttributesA(target.c_str()) & kind.attribute, kind.attribute);
            EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name})) << "nothing written beside it";
            ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL));
            ASSERT_TRUE(DeleteFileA(target.c_str()));
        }
    }
}

TEST_F(Writers, WhatTheEarlierFileKeepsRefusedLeavesItAsItWasAndNothingBeside) {
    // The owner and access list are given to the new file before a byte of it is written, its
    // creation time and attributes after the last one: a refusal at either step is the
    // writer's failure, with the system's reason.
    const std::string dir = ovtest::scratch_dir() + "\\refusing";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    for (const Writer& w : writers()) {
        const std::string target = dir + "\\" + w.file_name;
        ovtest::write_file(target, kEarlier);
        // The writer run once with one step refused (`calls` counts the refusals).
        auto refused = [&](const Report& form, DWORD code, const std::function<std::size_t()>& calls) {
            m_.clear();
            EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 0);
            EXPECT_EQ(calls(), 1u);
            EXPECT_EQ(m_.writes(), report(form, target, code));
            EXPECT_TRUE(ovtest::read_file(target) == kEarlier) << "the earlier file is as it was";
            EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name})) << "no temporary file left";
        };
        {
            SCOPED_TRACE(std::string(w.action) + ", owner and access list refused");
            SetSecurityRecorder set_security(m_.host().module(), "advapi32.dll", "SetKernelObjectSecurity", FALSE,
                                             ERROR_PRIVILEGE_NOT_HELD);
            ASSERT_TRUE(set_security.ok());
            refused(w.created, ERROR_PRIVILEGE_NOT_HELD, [&] { return set_security.count(); });
        }
        {
            SCOPED_TRACE(std::string(w.action) + ", creation time and attributes refused");
            SetInfoRecorder set_info(m_.host().module(), "kernel32.dll", "SetFileInformationByHandle", FALSE,
                                     ERROR_WRITE_PROTECT);
            ASSERT_TRUE(set_info.ok());
            refused(w.finished, ERROR_WRITE_PROTECT, [&] { return set_info.count(); });
        }
        ASSERT_TRUE(DeleteFileA(target.c_str()));
    }
}

TEST_F(Writers, AVolumeWithoutAccessListsOrAnOwnerThatIsNotTheWritersToGiveStillGetsTheFileReplaced) {
    const std::string dir = ovtest::scratch_dir() + "\\fallback";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    for (const Writer& w : writers()) {
        const std::string target = dir + "\\" + w.file_name;
        {
            // FAT and some shares keep no access lists: there is none to keep.
            SCOPED_TRACE(std::string(w.action) + ", no access lists on the volume");
            ovtest::write_file(target, kEarlier);
            GetSecurityRecorder get_security(m_.host().module(), "advapi32.dll", "GetKernelObjectSecurity", FALSE,
                                             ERROR_NOT_SUPPORTED);
            SetSecurityRecorder set_security(m_.host().module(), "advapi32.dll", "SetKernelObjectSecurity", TRUE);
            ASSERT_TRUE(get_security.ok());
            ASSERT_TRUE(set_security.ok());
            m_.clear();
            EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 1) << m_.var("LastError");
            EXPECT_EQ(get_security.count(), 1u);
            EXPECT_EQ(set_security.count(), 0u) << "nothing to give";
            w.check_written(ovtest::read_file(target));
            EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name}));
        }
        {
            // Another user's file that this one may write: setting that owner takes a privilege.
            // The access list is kept all the same; the new file is the writer's.
            SCOPED_TRACE(std::string(w.action) + ", an owner not the writer's to give");
            ovtest::write_file(target, kEarlier);
            make_private(target);
            const std::string security = security_text(target);
            SetSecurityRecorder set_security(m_.host().module(), "advapi32.dll", "SetKernelObjectSecurity");
            ASSERT_TRUE(set_security.ok());
            set_security.answers([&](HANDLE file, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR sd) -> BOOL {
                if (what & OWNER_SECURITY_INFORMATION) {
                    SetLastError(ERROR_INVALID_OWNER);
                    return FALSE;
                }
                return set_security.original()(file, what, sd);
            });
            m_.clear();
            EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 1) << m_.var("LastError");
            ASSERT_EQ(set_security.count(), 2u);
            EXPECT_EQ(std::get<1>(set_security.call(0)), kOwnerAndAccess);
            EXPECT_EQ(std::get<1>(set_security.call(1)), static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
            w.check_written(ovtest::read_file(target));
            EXPECT_EQ(security_text(target), security) << "the access list kept (the owner is this user anyway)";
            EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name}));
        }
        ASSERT_TRUE(DeleteFileA(target.c_str()));
    }
}

// The small volume as a Windows path (OV_SMALL_VOLUME, set by small_volume.sh).
std::string small_volume() {
    const char* v = std::getenv("OV_SMALL_VOLUME");
    return v ? v : "";
}

// Fills the volume to the last byte with one file: large writes first, then single bytes,
// until the system answers that the disk is full.
void fill(const std::string& filler) {
    HANDLE f = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    const std::string block(65536, 'f');
    for (DWORD size : {65536u, 4096u, 1u}) {
        DWORD put = 0;
        while (WriteFile(f, block.data(), size, &put, nullptr) && put == size) {
        }
    }
    DWORD put = 0;
    const BOOL last = WriteFile(f, block.data(), 1, &put, nullptr);
    const DWORD code = GetLastError();
    CloseHandle(f);
    ASSERT_FALSE(last && put == 1) << "the volume has room left";
    ASSERT_EQ(code, static_cast<DWORD>(ERROR_DISK_FULL));
}

TEST_F(Writers, OnAFullVolumeTheEarlierFileStaysAsItWasAndNothingIsLeftBeside) {
    const std::string dir = small_volume();
    if (dir.empty()) GTEST_SKIP() << "runs only on the small volume of small_volume.sh (test_replacing_full)";
    ASSERT_TRUE(ovtest::listing(dir).empty()) << "the volume starts empty";
    const std::string filler = dir + "\\filler";
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.action);
        const std::string target = dir + "\\" + w.file_name;
        ovtest::write_file(target, kEarlier);
        fill(filler);
        m_.clear();
        EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 0);
        EXPECT_EQ(m_.writes(), report(w.written, target, ERROR_DISK_FULL));
        EXPECT_TRUE(ovtest::read_file(target) == kEarlier) << "the earlier file is as it was";
        EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name, "filler"})) << "no temporary file left";

        // With room again the same call replaces it.
        ASSERT_TRUE(DeleteFileA(filler.c_str()));
        m_.clear();
        EXPECT_EQ(m_.run(w.action, w.params(dir, target)), 1) << m_.var("LastError");
        w.check_written(ovtest::read_file(target));
        EXPECT_EQ(ovtest::listing(dir), (std::set<std::string>{w.file_name}));
        ASSERT_TRUE(DeleteFileA(target.c_str()));
    }
}

}  // namespace
