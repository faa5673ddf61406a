// Calls into code the module does not trust (another plug-in module: its start-up code, its
// identity and registration functions) so that nothing it does can take the host down with it.
//
// Each call runs inside a structured-exception frame of its own (mingw has no __try: the
// registration record is pushed on the thread's exception chain by hand). A processor fault,
// or any other exception that the foreign code raises and does not handle itself (one raised
// as non-continuable included), ends the call there and is answered as a result: the frames
// in between are unwound, and the thread's exception chain is as it was before the call. The
// foreign code's own handled exceptions never reach the frame. Whatever the callee did to ESP, EBX, ESI, EDI, EBP or the direction flag,
// they are what they were before the call when it returns.
#pragma once

#include <cstdint>
#include <string>

namespace ov {

// How the foreign function takes its arguments.
enum class Convention {
    host,     // the host's: first three in EAX, EDX, ECX, the rest pushed left to right, callee pops
    stdcall,  // the Windows API's: all pushed right to left, callee pops
};

struct ForeignResult {
    std::uint32_t exception = 0;  // 0 when the function returned; else the exception code
    std::uintptr_t address = 0;   // where the exception was raised
    std::uint32_t value = 0;      // EAX when the function returned
    bool returned() const { return exception == 0; }
};

// Calls fn(args[0] .. args[count-1]) (at most 8 arguments, in declaration order).
ForeignResult call_foreign(const void* fn, Convention convention, const std::uint32_t* args, int count);

// The failure message for an exception that ended a foreign call: what happened and where.
std::string foreign_fault_message(const ForeignResult& result);

}  // namespace ov
