// A file held open by another process: the test program starts a second copy of itself
// that opens the file for reading and writing with no sharing and keeps it open until the
// holder is destroyed.
#pragma once

#include <windows.h>

#include <string>

namespace ovtest {

class HeldOpen {
public:
    explicit HeldOpen(const std::string& path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    // True once the other process has the file open.
    bool ok() const { return ok_; }

private:
    HANDLE process_ = nullptr;
    HANDLE release_ = nullptr;
    bool ok_ = false;
};

}  // namespace ovtest
