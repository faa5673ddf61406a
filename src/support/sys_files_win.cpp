// The one way into a file, on Windows: one read loop and one write loop under every reader
// and writer of the seam, and the replacement written beside its target and swapped in.
//
// A replacement writes the new contents under a temporary name in the same folder and only
// then puts that file in the old one's place, so that a write failing half-way (a full disk,
// a lost share) leaves the old file byte for byte as it was and nothing of the new one behind.
// The new file takes over what the old one was, not only its name: its owner and access list
// (given before a byte is written, so that a private file's contents are never readable by
// whoever the folder lets in), its creation time and its attributes. The module refuses a
// read-only, hidden or system file itself, before it writes, whatever the volume would let
// it do.
#include <windows.h>

#include <algorithm>
#include <new>
#include <vector>

#include "frame/failure.h"
#include "frame/message.h"
#include "frame/string_ids.h"
#include "frame/sys.h"
#include "support/owners_win.h"

namespace ov::sys {

namespace {
// A file handle in the portable header is a plain pointer, null for "no file".
void* kept(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

// The one read loop: up to n bytes, fewer only at the end of the file.
std::size_t read_up_to(HANDLE file, char* into, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 24));
        if (!ReadFile(file, into + done, want, &got, nullptr)) throw_last_error();
        if (got == 0) break;
        done += got;
    }
    return done;
}

// The one write loop: all n bytes.
void write_all(HANDLE file, const char* from, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 24));
        if (!WriteFile(file, from + done, want, &put, nullptr)) throw_last_error();
        if (put == 0) throw_error(ERROR_WRITE_FAULT);  // never loop on a write that takes nothing
        done += put;
    }
}

constexpr DWORD kNotReplaced = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// False, with ERROR_ACCESS_DENIED as the thread's last error, for an earlier file of these
// attributes: a read-only one, or a hidden or system one, which the system does not replace
// by a plain new file either.
bool may_replace(DWORD attributes) {
    if (!(attributes & kNotReplaced)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}
}  // namespace

void require_disk_file(void* handle, const char* path) {
    if (GetFileType(handle) != FILE_TYPE_DISK) throw Failure(format1(load_string(MsgNotADiskFile), path));
}

// --- read in pieces ---------------------------------------------------------------------
FileReader::~FileReader() { unique_file owner(handle_); }

bool FileReader::open(const char* path) {
    unique_file file(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    require_disk_file(file.get(), path);
    handle_ = file.release();
    return true;
}

std::size_t FileReader::read(char* into, std::size_t n) { return read_up_to(handle_, into, n); }

std::string FileReader::read_rest() {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) throw_last_error();
    if (static_cast<unsigned long long>(size.QuadPart) >= 0x7FFFFFFFull) throw std::bad_alloc();
    std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
    data.resize(read_up_to(handle_, data.data(), data.size()));
    return data;
}

// --- hold exclusively ----------------------------------------------------------------------
ExclusiveFile::~ExclusiveFile() { unique_file owner(handle_); }

bool ExclusiveFile::open_existing(const char* path) {
    handle_ = kept(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle_) require_disk_file(handle_, path);
    return handle_ != nullptr;
}

bool ExclusiveFile::open_always(const char* path, bool* created) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && !may_replace(attributes)) return false;
    handle_ = kept(
        CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    *created = handle_ && GetLastError() != ERROR_ALREADY_EXISTS;
    return handle_ != nullptr;
}

std::uint64_t ExclusiveFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) throw_last_error();
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ExclusiveFile::read(char* into, std::size_t n) { return read_up_to(handle_, into, n); }

void ExclusiveFile::write(const char* from, std::size_t n) { write_all(handle_, from, n); }

// --- replace whole -------------------------------------------------------------------------
namespace {
bool already_there(DWORD code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }
// The answers of an attribute look-up that say for certain no file is under the name; any
// other (access denied, a name being shared) may hide a file that must be kept.
bool nothing_there(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The attributes a replacement keeps, of those a file can be given; the others are refused
// above or belong to how the volume stores the file (compressed, sparse, ...).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
constexpr SECURITY_INFORMATION kKeptSecurity = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The answers of a volume that keeps no such thing (FAT keeps no access lists): nothing there
// to keep, which is no reason to refuse the file.
bool not_kept_here(DWORD code) { return code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION; }

// The earlier file's owner and access list; empty when its volume keeps none. False with the
// thread's last error when they cannot be read.
bool read_security(HANDLE file, std::vector<unsigned char>& descriptor) {
    descriptor.resize(512);
    for (;;) {
        DWORD needed = 0;
        if (GetKernelObjectSecurity(file, kKeptSecurity, descriptor.data(), static_cast<DWORD>(descriptor.size()),
                                    &needed))
            return true;
        const DWORD code = GetLastError();
        if (code == ERROR_INSUFFICIENT_BUFFER && needed > descriptor.size()) {
            descriptor.resize(needed);
            continue;
        }
        if (!not_kept_here(code)) return false;
        descriptor.clear();
        return true;
    }
}

// The earlier file's owner and access list onto the new one. An owner that is not the
// writer's to give (another user's file that this one may write: setting it takes a
// privilege) leaves the writer the owner; the access list is kept all the same. False with the
// thread's last error when the access list cannot be given.
bool give_security(HANDLE file, std::vector<unsigned char>& descriptor) {
    if (descriptor.empty() || SetKernelObjectSecurity(file, kKeptSecurity, descriptor.data())) return true;
    if (GetLastError() == ERROR_INVALID_OWNER &&
        SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data()))
        return true;
    return not_kept_here(GetLastError());
}
}  // namespace

struct ReplacementFile::State {
    ~State();
    bool make_temporary(const char* path, bool keep_open);

    std::string target, written;
    unique_file file;
    // What the earlier file was, for its replacement.
    FILETIME created{};
    DWORD attributes = 0;
    bool replacing = false;
    bool finished = false;
    bool done = false;
};

ReplacementFile::ReplacementFile() : state_(std::make_unique<State>()) {}
ReplacementFile::~ReplacementFile() = default;

ReplacementFile::State::~State() {
    if (done || written.empty()) return;
    preserve_last_error keep;
    file.reset();
    // Only ever a file this object made, or one that was not there when it started.
    DeleteFileA(written.c_str());
}

bool ReplacementFile::State::make_temporary(const char* path, bool keep_open) {
    // What the earlier file keeps is read before anything is written. Asking for its
    // attributes and security only, the look-up is no reader or writer that sharing refuses.
    std::vector<unsigned char> security;
    {
        unique_file earlier(CreateFileA(path, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!earlier || !GetFileInformationByHandle(earlier.get(), &info) || !may_replace(info.dwFileAttributes) ||
            !read_security(earlier.get(), security))
            return false;
        created = info.ftCreationTime;
        attributes = (info.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    }
    const std::string full = full_path(path);
    static std::uint32_t counter = 0;
    for (DWORD attempt = 0;; ++attempt) {
        std::string name = replacement_name(full, GetCurrentProcessId(), ++counter);
        unique_file f(CreateFileA(name.c_str(), GENERIC_WRITE | WRITE_DAC | WRITE_OWNER, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (f) {
            if (!give_security(f.get(), security)) {
                preserve_last_error keep;
                f.reset();
                DeleteFileA(name.c_str());
                return false;
            }
            target = path;
            written = std::move(name);
            replacing = true;
            if (keep_open) file = std::move(f);
            return true;
        }
        if (!already_there(GetLastError()) || attempt + 1 == kReplacementAttempts) return false;
    }
}

bool ReplacementFile::open(const char* path) {
    State& s = *state_;
    // One open either way: a name with nothing under it is made at once (an attribute look-up
    // costs far less than an open that fails); a name already taken gets the temporary file.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        // Nothing there (or a name that cannot be, which creating it then reports).
        s.file.reset(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (s.file) {
            s.target = s.written = path;
            s.replacing = false;
            return true;
        }
        // Made by someone else meanwhile: replaced like any earlier file.
        if (!already_there(GetLastError())) return false;
    }
    return s.make_temporary(path, true);
}

bool ReplacementFile::reserve(const char* path) {
    State& s = *state_;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && nothing_there(GetLastError())) {
        // Nothing there to keep (or a folder the writer's own open will refuse with the reason).
        s.target = s.written = path;
        s.replacing = false;
        return true;
    }
    return s.make_temporary(path, false);
}

const std::string& ReplacementFile::name() const { return state_->written; }

void ReplacementFile::write(const char* from, std::size_t n) { write_all(state_->file.get(), from, n); }

void ReplacementFile::finish() {
    State& s = *state_;
    if (s.finished) return;
    if (s.replacing) {
        if (!s.file) {
            // Written by name by someone else: opened once more, so that its bytes reach the
            // disk before the rename.
            s.file.reset(CreateFileA(s.written.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
            if (!s.file) throw_last_error();
        }
        // After the last byte, which a writer by name may have made with attributes of its own;
        // a zero time stands for "unchanged", the times of the new contents among them.
        FILE_BASIC_INFO basic{};
        basic.CreationTime.LowPart = s.created.dwLowDateTime;
        basic.CreationTime.HighPart = static_cast<LONG>(s.created.dwHighDateTime);
        basic.FileAttributes = s.attributes;
        if (!SetFileInformationByHandle(s.file.get(), FileBasicInfo, &basic, sizeof basic) &&
            !not_kept_here(GetLastError()))
            throw_last_error();
        // The contents first, then the name: after a crash the path holds either file whole.
        if (!FlushFileBuffers(s.file.get())) throw_last_error();
    }
    s.file.reset();
    s.finished = true;
}

bool ReplacementFile::commit() {
    State& s = *state_;
    finish();
    if (s.replacing &&
        !MoveFileExA(s.written.c_str(), s.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // A rename over a file that another program holds open is refused as "access denied";
        // writing the file itself would have been refused as a sharing violation, the reason
        // a user can act on. On this failure path only, the file is asked once for that reason.
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED) {
            unique_file probe(
                CreateFileA(s.target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) return false;
        }
        SetLastError(code);
        return false;
    }
    s.done = true;
    return true;
}

}  // namespace ov::sys
