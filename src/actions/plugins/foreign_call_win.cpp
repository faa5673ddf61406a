#include "actions/plugins/foreign_call_win.h"

#include <windows.h>
#include <malloc.h>

#include <cstddef>
#include <cstdio>

#include "frame/call.h"
#include "frame/string_ids.h"

namespace {

// One guarded call in progress. The assembly below reads and writes it by these offsets.
struct GuardFrame {
    GuardFrame* previous;         // 0: the guarded call this one is nested in
    std::uint32_t record;         // 4: ESP at the exception registration record
    std::uint32_t exception;      // 8
    std::uint32_t address;        // 12
    std::uint32_t value;          // 16
    const void* fn;               // 20
    std::uint32_t eax, edx, ecx;  // 24, 28, 32
    const std::uint32_t* stack;   // 36: pushed in this order
    std::uint32_t stack_count;    // 40
};
static_assert(offsetof(GuardFrame, record) == 4 && offsetof(GuardFrame, exception) == 8 &&
              offsetof(GuardFrame, value) == 16 && offsetof(GuardFrame, fn) == 20 &&
              offsetof(GuardFrame, eax) == 24 && offsetof(GuardFrame, stack) == 36 &&
              offsetof(GuardFrame, stack_count) == 40);

}  // namespace

extern "C" {
// The innermost guarded call: found through a global, not a register or the stack, because
// after the foreign call neither can be trusted.
GuardFrame* ov_guard_current = nullptr;
std::uint32_t ov_guarded_call(GuardFrame* frame);  // cdecl; answers frame->exception
void ov_guard_resume();

// Leaves the handler for the guard's exit; never returns. The exit takes ESP from the frame.
[[noreturn]] static void ov_guard_leave() {
    __asm__ volatile("jmp _ov_guard_resume");
    __builtin_unreachable();
}

// Reached when an exception raised below the frame was handled by nobody nearer. (The module
// has no load configuration, hence no SafeSEH table: the system accepts any handler in it.)
// It ends the foreign call as an __except block would: the frames in between are unwound
// (their own handlers see the unwind; the chain's head is this frame's record again), then
// the thread leaves the handler for the guard's own exit. Resuming the faulting context
// instead is no answer for an exception raised as non-continuable: the system refuses it
// with a fresh exception, which would reach this handler again, and so on until the stack
// is gone.
EXCEPTION_DISPOSITION ov_guard_handler(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*) {
    constexpr DWORD kUnwinding = 0x2 | 0x4;  // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND
    GuardFrame* frame = ov_guard_current;
    if ((record->ExceptionFlags & kUnwinding) || !frame ||
        reinterpret_cast<std::uintptr_t>(establisher) != frame->record)
        return ExceptionContinueSearch;
    frame->exception = record->ExceptionCode;
    frame->address = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
    // A code of 0 would read as "returned".
    if (frame->exception == 0) frame->exception = 0xE0000000u;
    RtlUnwind(establisher, reinterpret_cast<void*>(&ov_guard_resume), record, nullptr);
    ov_guard_leave();
}
}

// clang-format off
__asm__(R"(
    .intel_syntax noprefix
    .text
    .globl _ov_guarded_call
    .def _ov_guarded_call; .scl 2; .type 32; .endef
_ov_guarded_call:
    push ebp
    push ebx
    push esi
    push edi
    mov eax, dword ptr [esp+20]
    push offset _ov_guard_handler
    push dword ptr fs:[0]
    mov dword ptr fs:[0], esp
    mov dword ptr [eax+4], esp
    mov ecx, dword ptr [_ov_guard_current]
    mov dword ptr [eax+0], ecx
    mov dword ptr [_ov_guard_current], eax
    mov esi, dword ptr [eax+36]
    mov ecx, dword ptr [eax+40]
    xor edx, edx
1:  cmp edx, ecx
    jae 2f
    push dword ptr [esi+edx*4]
    inc edx
    jmp 1b
2:  mov ebx, eax
    mov eax, dword ptr [ebx+24]
    mov edx, dword ptr [ebx+28]
    mov ecx, dword ptr [ebx+32]
    call dword ptr [ebx+20]
    mov ecx, dword ptr [_ov_guard_current]
    mov dword ptr [ecx+16], eax
    mov dword ptr [ecx+8], 0
    .globl _ov_guard_resume
_ov_guard_resume:
    mov ecx, dword ptr [_ov_guard_current]
    mov esp, dword ptr [ecx+4]
    mov edx, dword ptr [ecx+0]
    mov dword ptr [_ov_guard_current], edx
    pop dword ptr fs:[0]
    add esp, 4
    cld
    pop edi
    pop esi
    pop ebx
    pop ebp
    mov eax, dword ptr [ecx+8]
    ret
    .att_syntax prefix
)");
// clang-format on

namespace ov {

ForeignResult call_foreign(const void* fn, Convention convention, const std::uint32_t* args, int count) {
    GuardFrame frame{};
    frame.fn = fn;
    std::uint32_t stack[8] = {};
    if (count < 0) count = 0;
    if (count > 8) count = 8;
    int pushed = 0;
    if (convention == Convention::host) {
        // Registers for the first three, the rest pushed left to right.
        if (count > 0) frame.eax = args[0];
        if (count > 1) frame.edx = args[1];
        if (count > 2) frame.ecx = args[2];
        for (int i = 3; i < count; ++i) stack[pushed++] = args[i];
    } else {
        for (int i = count - 1; i >= 0; --i) stack[pushed++] = args[i];
    }
    frame.stack = stack;
    frame.stack_count = static_cast<std::uint32_t>(pushed);

    ForeignResult result;
    result.exception = ov_guarded_call(&frame);
    result.address = frame.address;
    result.value = frame.value;
    // A stack overflow used up the thread's guard page; without it the next overflow would
    // end the process at once.
    if (result.exception == EXCEPTION_STACK_OVERFLOW) _resetstkoflw();
    return result;
}

namespace {

// Eight upper-case hexadecimal digits, as codes and addresses are written in fault messages.
std::string hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(value));
    return text;
}

}  // namespace

std::string foreign_fault_message(const ForeignResult& result) {
    std::string what;
    switch (result.exception) {
        case EXCEPTION_ACCESS_VIOLATION: what = message(MsgFaultAccessViolation); break;
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION: what = message(MsgFaultIllegalInstruction); break;
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW: what = message(MsgFaultDivision); break;
        case EXCEPTION_STACK_OVERFLOW: what = message(MsgFaultStackOverflow); break;
        default: what = message(MsgFaultException, hex8(result.exception));
    }
    return format2(message(MsgNbpFault), what, hex8(static_cast<std::uint32_t>(result.address)));
}

}  // namespace ov
