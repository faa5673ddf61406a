#include "support/safe_replace_win.h"

#include <vector>

#include "call.h"
#include "frame/failure.h"
#include "string_ids.h"
#include "sys.h"

namespace ov {

namespace {
bool already_there(DWORD code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }
// The answers of an attribute look-up that say for certain no file is under the name; any
// other (access denied, a name being shared) may hide a file that must be kept.
bool nothing_there(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

constexpr DWORD kNotReplaced = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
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

bool may_replace(DWORD attributes) {
    if (!(attributes & kNotReplaced)) return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

file_replacement::~file_replacement() {
    if (done_ || written_.empty()) return;
    preserve_last_error keep;
    file_.reset();
    // Only ever a file this object made, or one that was not there when it started.
    DeleteFileA(written_.c_str());
}

bool file_replacement::make_temporary(const char* path, bool keep_open) {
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
        created_ = info.ftCreationTime;
        attributes_ = (info.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
    }
    const std::string full = sys::full_path(path);
    static std::uint32_t counter = 0;
    for (DWORD attempt = 0;; ++attempt) {
        std::string name = sys::replacement_name(full, GetCurrentProcessId(), ++counter);
        unique_file f(CreateFileA(name.c_str(), GENERIC_WRITE | WRITE_DAC | WRITE_OWNER, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (f) {
            if (!give_security(f.get(), security)) {
                preserve_last_error keep;
                f.reset();
                DeleteFileA(name.c_str());
                return false;
            }
            target_ = path;
            written_ = std::move(name);
            replacing_ = true;
            if (keep_open) file_ = std::move(f);
            return true;
        }
        if (!already_there(GetLastError()) || attempt + 1 == sys::kReplacementAttempts) return false;
    }
}

bool file_replacement::open(const char* path) {
    // One open either way: a name with nothing under it is made at once (an attribute look-up
    // costs far less than an open that fails); a name already taken gets the temporary file.
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        // Nothing there (or a name that cannot be, which creating it then reports).
        file_.reset(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_) {
            target_ = written_ = path;
            replacing_ = false;
            return true;
        }
        // Made by someone else meanwhile: replaced like any earlier file.
        if (!already_there(GetLastError())) return false;
    }
    return make_temporary(path, true);
}

bool file_replacement::reserve(const char* path) {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && nothing_there(GetLastError())) {
        // Nothing there to keep (or a folder the writer's own open will refuse with the reason).
        target_ = written_ = path;
        replacing_ = false;
        return true;
    }
    return make_temporary(path, false);
}

void file_replacement::write(std::string_view bytes) { sys::write_all(file_.get(), bytes); }

void file_replacement::finish() {
    if (finished_) return;
    if (replacing_) {
        if (!file_) {
            // Written by name by someone else: opened once more, so that its bytes reach the
            // disk before the rename.
            file_.reset(CreateFileA(written_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
            if (!file_) throw_last_error();
        }
        // After the last byte, which a writer by name may have made with attributes of its own;
        // a zero time stands for "unchanged", the times of the new contents among them.
        FILE_BASIC_INFO basic{};
        basic.CreationTime.LowPart = created_.dwLowDateTime;
        basic.CreationTime.HighPart = static_cast<LONG>(created_.dwHighDateTime);
        basic.FileAttributes = attributes_;
        if (!SetFileInformationByHandle(file_.get(), FileBasicInfo, &basic, sizeof basic) &&
            !not_kept_here(GetLastError()))
            throw_last_error();
        // The contents first, then the name: after a crash the path holds either file whole.
        if (!FlushFileBuffers(file_.get())) throw_last_error();
    }
    file_.reset();
    finished_ = true;
}

bool file_replacement::commit() {
    finish();
    if (replacing_ &&
        !MoveFileExA(written_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // A rename over a file that another program holds open is refused as "access denied";
        // writing the file itself would have been refused as a sharing violation, the reason
        // a user can act on. On this failure path only, the file is asked once for that reason.
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED) {
            unique_file probe(
                CreateFileA(target_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) return false;
        }
        SetLastError(code);
        return false;
    }
    done_ = true;
    return true;
}

void replace_file(const char* path, std::string_view bytes) {
    file_replacement file;
    if (!file.open(path)) throw_file_failure(MsgCannotCreateFile, path);
    file.write(bytes);
    if (!file.commit()) throw_file_failure(MsgCannotCreateFile, path);
}

}  // namespace ov
