#include "support/safe_replace_win.h"

#include <cstdio>

#include "call.h"
#include "frame/failure.h"
#include "string_ids.h"
#include "sys.h"

namespace ov {

namespace {
constexpr DWORD kTemporaryAttempts = 100;

bool already_there(DWORD code) { return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS; }
// The answers of an attribute look-up that say for certain no file is under the name; any
// other (access denied, a name being shared) may hide a file that must be kept.
bool nothing_there(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }
}  // namespace

file_replacement::~file_replacement() {
    if (done_ || written_.empty()) return;
    preserve_last_error keep;
    file_.reset();
    // Only ever a file this object made, or one that was not there when it started.
    DeleteFileA(written_.c_str());
}

bool file_replacement::make_temporary(const char* path, bool keep_open) {
    // The folder of the full path, then "~ov", this process and a count: beside the target,
    // so that the move is a rename on the same volume and never a copy.
    const std::string full = sys::full_path(path);
    const std::size_t slash = full.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    static unsigned counter = 0;
    for (DWORD attempt = 0;; ++attempt) {
        char tail[40];
        std::snprintf(tail, sizeof tail, "~ov%lx-%x.tmp", GetCurrentProcessId(), ++counter);
        std::string name = folder + tail;
        unique_file f(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (f) {
            target_ = path;
            written_ = std::move(name);
            replacing_ = true;
            if (keep_open) file_ = std::move(f);
            return true;
        }
        if (!already_there(GetLastError()) || attempt + 1 == kTemporaryAttempts) return false;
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
