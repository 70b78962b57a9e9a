// Orlendi::CaptureVehicleBoost: what both hooked call sites of VehicleBoostSource
// reach. Neither the game function's real arity nor its result type is known, so
// this entry forwards exactly what the game passed and returns exactly what the
// game function returned:
//   - RCX, RDX, R8, R9 and XMM0 to XMM5 reach the game function untouched (XMM4
//     and XMM5 carry arguments under __vectorcall), and so do the caller's first
//     StackArgumentSlots stack arguments: they are copied into this frame's
//     outgoing area, right above the 32-byte home space, where the game function
//     looks for them. A caller with fewer stack arguments has its own frame there,
//     which is mapped and only read.
//   - RAX, RDX and XMM0 to XMM3 (the most a result can occupy: an integer pair, a
//     floating-point value, a vector aggregate of four) are kept across the
//     capture, which is a plain C++ function free to change every volatile
//     register (its unlock may call the system).
// Without a saved target (never the case once the site points here: the slot is
// filled first) it returns zero in RAX, RDX and XMM0 to XMM3, and still captures.
// The unwind information lets the game's exception handling and debuggers walk
// through this frame.
//
// Declared in hud/vehicle_boost.h as `void Orlendi::CaptureVehicleBoost()` (only its
// address is used), and calls `void Orlendi::CaptureVehicleBoostValue(void*)` and
// reads `Orlendi::savedVehicleBoostTarget`: the names below are their C++ symbols.

        .intel_syntax noprefix

#define ENTRY                _ZN7Orlendi19CaptureVehicleBoostEv
#define CAPTURE              _ZN7Orlendi24CaptureVehicleBoostValueEPv
#define SAVED_TARGET         _ZN7Orlendi23savedVehicleBoostTargetE

// The caller's stack argument slots passed through (arguments five to twenty).
#define STACK_ARGUMENT_SLOTS 16

// The frame below the two pushed registers, from RSP upwards:
#define HOME_SPACE           0x00   // 0x20 bytes, for whatever this frame calls
#define OUTGOING_ARGUMENTS   0x20   // STACK_ARGUMENT_SLOTS * 8 bytes
#define SAVED_XMM0           0xA0   // results, kept across the capture (16-aligned)
#define SAVED_XMM1           0xB0
#define SAVED_XMM2           0xC0
#define SAVED_XMM3           0xD0
#define SAVED_RAX            0xE0
#define SAVED_RDX            0xE8
#define FRAME_SIZE           0xF8   // 8 more than a multiple of 16: with the return
                                    // address and two pushes RSP is 16-aligned at calls
// Above it: saved RBX, saved RBP, the return address, the caller's home space, then
// the caller's stack arguments.
#define CALLER_ARGUMENTS     (FRAME_SIZE + 8 + 8 + 8 + 0x20)
// RBP, the frame pointer, points at the saved results (a multiple of 16, at most 240).
#define FRAME_POINTER        SAVED_XMM0

        .text
        .p2align 4
        .globl  ENTRY
        .def    ENTRY; .scl 2; .type 32; .endef
        .seh_proc ENTRY
ENTRY:
        push    rbp
        .seh_pushreg rbp
        push    rbx
        .seh_pushreg rbx
        sub     rsp, FRAME_SIZE
        .seh_stackalloc FRAME_SIZE
        lea     rbp, [rsp + FRAME_POINTER]
        .seh_setframe rbp, FRAME_POINTER
        .seh_endprologue

        // The first argument, for the capture after the call.
        mov     rbx, rcx

        // RAX is no argument register: the copy goes through it alone.
        .set    slot, 0
        .rept   STACK_ARGUMENT_SLOTS
        mov     rax, qword ptr [rsp + CALLER_ARGUMENTS + 8 * slot]
        mov     qword ptr [rsp + OUTGOING_ARGUMENTS + 8 * slot], rax
        .set    slot, slot + 1
        .endr

        // One aligned 8-byte load: atomic, whichever installation wrote it last.
        mov     rax, qword ptr [rip + SAVED_TARGET]
        test    rax, rax
        jz      .Lno_target
        call    rax

.Lreturned:
        movaps  xmmword ptr [rbp + SAVED_XMM0 - FRAME_POINTER], xmm0
        movaps  xmmword ptr [rbp + SAVED_XMM1 - FRAME_POINTER], xmm1
        movaps  xmmword ptr [rbp + SAVED_XMM2 - FRAME_POINTER], xmm2
        movaps  xmmword ptr [rbp + SAVED_XMM3 - FRAME_POINTER], xmm3
        mov     qword ptr [rbp + SAVED_RAX - FRAME_POINTER], rax
        mov     qword ptr [rbp + SAVED_RDX - FRAME_POINTER], rdx

        mov     rcx, rbx
        call    CAPTURE

        movaps  xmm0, xmmword ptr [rbp + SAVED_XMM0 - FRAME_POINTER]
        movaps  xmm1, xmmword ptr [rbp + SAVED_XMM1 - FRAME_POINTER]
        movaps  xmm2, xmmword ptr [rbp + SAVED_XMM2 - FRAME_POINTER]
        movaps  xmm3, xmmword ptr [rbp + SAVED_XMM3 - FRAME_POINTER]
        mov     rax, qword ptr [rbp + SAVED_RAX - FRAME_POINTER]
        mov     rdx, qword ptr [rbp + SAVED_RDX - FRAME_POINTER]

        // The epilogue in the one form the unwinder recognises with a frame pointer.
        lea     rsp, [rbp + FRAME_SIZE - FRAME_POINTER]
        pop     rbx
        pop     rbp
        ret

.Lno_target:
        xor     eax, eax
        xor     edx, edx
        xorps   xmm0, xmm0
        xorps   xmm1, xmm1
        xorps   xmm2, xmm2
        xorps   xmm3, xmm3
        jmp     .Lreturned
        .seh_endproc
