// Files replaced whole or not at all. A writer that replaces a file writes the new contents
// under a temporary name in the same folder and only then puts that file in the old one's
// place, so that a write failing half-way (a full disk, a lost share) leaves the old file
// byte for byte as it was and nothing of the new one behind.
//
// The new file takes over what the old one was, not only its name: its owner and access list
// (given before a byte is written, so that a private file's contents are never readable by
// whoever the folder lets in), its creation time and its attributes (with the archive
// attribute, the contents being new). A read-only, hidden or system file is not replaced at
// all: creating a plain file over it is refused as access denied.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "support/owners_win.h"

namespace ov {

// False, with ERROR_ACCESS_DENIED as the thread's last error, for an earlier file of these
// attributes (GetFileAttributes): a read-only one, or a hidden or system one, which the
// system does not replace by a plain new file either. The module refuses them itself, before
// it writes, whatever the volume would let it do.
bool may_replace(DWORD attributes);

class file_replacement {
public:
    file_replacement() = default;
    // Ending without commit() (a failure, an exception) removes what was written.
    ~file_replacement();
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;

    // Opens the file to write for `path`: the file itself when there is none of that name yet
    // (created new: nothing is lost if it is removed again), else a new file under a
    // temporary name beside it, given the earlier file's owner and access list. False with the
    // thread's last error when it cannot be made, or when the earlier file is not one to
    // replace (may_replace) or what it keeps cannot be read or given.
    bool open(const char* path);
    // For a writer that opens the file by its name itself: name() is the path when nothing of
    // that name is there yet, else a temporary name beside it, made here as open() makes it
    // and left empty and closed. False with the thread's last error as open() answers it.
    bool reserve(const char* path);

    HANDLE handle() const { return file_.get(); }
    // The name being written: the path as given, or the temporary file's full path.
    const std::string& name() const { return written_; }
    // True when an earlier file is being replaced (the name is a temporary one).
    bool replacing() const { return replacing_; }

    // All of the bytes into the open file. Throws ov::Failure with the system's message.
    void write(std::string_view bytes);
    // The bytes on the disk: a replacement's file is given the earlier one's creation time and
    // attributes, flushed and closed (one written by name elsewhere is opened for that); a new
    // file is closed. Throws ov::Failure with the system's message when that fails. commit()
    // does this first when it has not been done.
    void finish();
    // The new file in the path's place: a replacement is moved over the earlier file
    // (MoveFileEx, replacing it, written through). False with the thread's last error when it
    // cannot take the old one's place, which is then as it was.
    bool commit();

private:
    bool make_temporary(const char* path, bool keep_open);

    std::string target_, written_;
    unique_file file_;
    // What the earlier file was, for its replacement.
    FILETIME created_{};
    DWORD attributes_ = 0;
    bool replacing_ = false;
    bool finished_ = false;
    bool done_ = false;
};

// Replaces or creates the file at `path` with `bytes`, whole or not at all. Throws
// ov::Failure "Cannot create file "<full path>". <system message>" when the file cannot be
// made or put in place, or with the system's message when writing fails.
void replace_file(const char* path, std::string_view bytes);

}  // namespace ov
