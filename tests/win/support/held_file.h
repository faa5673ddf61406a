// A file held open by another process: the test program starts a second copy of itself
// that opens the file for reading and writing with no sharing and keeps it open until the
// holder is destroyed.
#pragma once

#include <windows.h>

#include <string>

#include "helper_process.h"

namespace ovtest {

class HeldOpen {
public:
    explicit HeldOpen(const std::string& path);
    // True once the other process has the file open.
    bool ok() const { return helper_.ok(); }

private:
    HelperProcess helper_;
};

}  // namespace ovtest
