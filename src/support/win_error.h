// The one way Windows code here turns a failed system call into an unhandled failure. Read the
// code right after the failing call: these take it before anything else can change it.
#pragma once

#include <windows.h>

#include "call.h"

namespace ov {

// Ends the action with the reason for `code` (never the success text: see failure_reason).
[[noreturn]] inline void throw_error(DWORD code) { throw Failure(failure_reason(code)); }

// Ends the action with the reason for the calling thread's last error.
[[noreturn]] inline void throw_last_error() { throw_error(GetLastError()); }

// Ends the action with a file message of two placeholders ("Cannot open file "%s". %s"): the
// path made absolute and the reason for the last error.
[[noreturn]] inline void throw_file_failure(unsigned message_id, const char* path) {
    DWORD code = GetLastError();
    throw Failure(file_message(message_id, path, code));
}

}  // namespace ov
