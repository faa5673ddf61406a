/* The host's side of the plug-in boundary, written by hand: a caller that enters the module's
   entry points exactly as Delphi-compiled host code does (register convention: EAX, EDX, ECX,
   then stack arguments pushed left to right, callee pops), and callees that receive the
   module's callbacks as Delphi-compiled functions would. Nothing here goes through the compiler
   attribute the module itself is built with, so a wrong attribute cannot hide behind a
   matching wrong one on this side.

   C view (test_abi.cpp):
     uint32_t abi_call(const void* fn, uint32_t eax, uint32_t edx, uint32_t ecx,
                       const uint32_t* stack, int32_t count, uint32_t pad);   -- cdecl
     AbiRegs  abi_regs;   -- sentinels in, registers and ESP after the call out
   The callees hand what they received to cdecl recorders (abi_on_*), which cannot disturb
   the register contract: cdecl keeps EBX, ESI, EDI and EBP as Delphi does. */

    .intel_syntax noprefix

/* Field offsets of struct AbiRegs. */
#define IN_EBX      0
#define IN_ESI      4
#define IN_EDI      8
#define IN_EBP      12
#define ESP_BEFORE  16
#define ESP_AFTER   20
#define OUT_EBX     24
#define OUT_ESI     28
#define OUT_EDI     32
#define OUT_EBP     36

/* A Delphi callee may leave anything in the scratch registers; the module must not care. */
#define CLOBBER_SCRATCH \
    mov eax, 0xCA11EEAA; \
    mov ecx, 0xCA11EECC; \
    mov edx, 0xCA11EEDD

    .data
    .balign 4
    .globl _abi_regs
_abi_regs:
    .space 40
abi_frame:              /* our own frame while EBP holds a sentinel */
    .long 0
abi_target:
    .long 0

    .text

/* ---- caller ---------------------------------------------------------------------------- */
    .globl _abi_call
    .def _abi_call; .scl 2; .type 32; .endef
_abi_call:
    push ebp
    push ebx
    push esi
    push edi
    mov ebp, esp                     /* [ebp+20] fn, +24 eax, +28 edx, +32 ecx, +36 stack, +40 count, +44 pad */
    mov dword ptr [abi_frame], ebp
    mov eax, dword ptr [ebp+20]
    mov dword ptr [abi_target], eax

    /* A Delphi host keeps the stack only 4-byte aligned: the pad puts the entry point's
       frame at each of the four possible alignments in turn. */
    and esp, -16
    sub esp, dword ptr [ebp+44]
    mov dword ptr [_abi_regs+ESP_BEFORE], esp

    mov esi, dword ptr [ebp+36]
    mov ecx, dword ptr [ebp+40]
    xor ebx, ebx
1:  cmp ebx, ecx                     /* left to right: the first stack argument is pushed first */
    jge 2f
    push dword ptr [esi+ebx*4]
    inc ebx
    jmp 1b
2:
    mov eax, dword ptr [ebp+24]
    mov edx, dword ptr [ebp+28]
    mov ecx, dword ptr [ebp+32]
    mov ebx, dword ptr [_abi_regs+IN_EBX]
    mov esi, dword ptr [_abi_regs+IN_ESI]
    mov edi, dword ptr [_abi_regs+IN_EDI]
    mov ebp, dword ptr [_abi_regs+IN_EBP]
    call dword ptr [abi_target]

    /* Record before anything is restored; EAX (the result) is left alone. */
    mov dword ptr [_abi_regs+ESP_AFTER], esp
    mov dword ptr [_abi_regs+OUT_EBX], ebx
    mov dword ptr [_abi_regs+OUT_ESI], esi
    mov dword ptr [_abi_regs+OUT_EDI], edi
    mov dword ptr [_abi_regs+OUT_EBP], ebp

    /* Our frame from memory, so the test can report a wrong ESP instead of crashing on it. */
    mov esp, dword ptr [abi_frame]
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret

/* ---- callees --------------------------------------------------------------------------- */

/* HostAddAction(number, name, hint, codes, high, count): three registers, then codes, high
   and count pushed in that order, so count lies nearest the return address. */
    .globl _abi_host_add_action
    .def _abi_host_add_action; .scl 2; .type 32; .endef
_abi_host_add_action:
    push ebp
    mov ebp, esp                     /* [ebp+8] count, [ebp+12] high, [ebp+16] codes */
    push dword ptr [ebp+8]
    push dword ptr [ebp+12]
    push dword ptr [ebp+16]
    push ecx
    push edx
    push eax
    call _abi_on_add_action          /* (number, name, hint, codes, high, count) */
    add esp, 24
    CLOBBER_SCRATCH
    pop ebp
    ret 12

/* HostGetVar(name, out value): the answer block is stored through the out pointer. */
    .globl _abi_host_get_var
    .def _abi_host_get_var; .scl 2; .type 32; .endef
_abi_host_get_var:
    push ebx
    mov ebx, edx                     /* the out pointer outlives the recorder call */
    push edx
    push eax
    call _abi_on_get_var             /* (name, out) -> block or null */
    add esp, 8
    mov dword ptr [ebx], eax
    pop ebx
    CLOBBER_SCRATCH
    ret

/* HostSetVar(name, value). */
    .globl _abi_host_set_var
    .def _abi_host_set_var; .scl 2; .type 32; .endef
_abi_host_set_var:
    push edx
    push eax
    call _abi_on_set_var
    add esp, 8
    CLOBBER_SCRATCH
    ret

/* HostPlayScript(text). */
    .globl _abi_host_play_script
    .def _abi_host_play_script; .scl 2; .type 32; .endef
_abi_host_play_script:
    push eax
    call _abi_on_play_script
    add esp, 4
    CLOBBER_SCRATCH
    ret

/* HostInterface(code, out text): as HostGetVar. */
    .globl _abi_host_interface
    .def _abi_host_interface; .scl 2; .type 32; .endef
_abi_host_interface:
    push ebx
    mov ebx, edx
    push edx
    push eax
    call _abi_on_interface           /* (code, out) -> block or null */
    add esp, 8
    mov dword ptr [ebx], eax
    pop ebx
    CLOBBER_SCRATCH
    ret
