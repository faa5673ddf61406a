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

// throw_file_failure(message_id, path), the third of them, is declared in call.h: the
// portable file actions need it as well.

}  // namespace ov
