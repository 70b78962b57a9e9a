// Orlendi::CaptureVehicleBoost: what both hooked call sites of VehicleBoostSource
// reach. Neither the game function's real arity nor its result type is known, so
// this entry forwards exactly what the game passed and returns exactly what the
// game function returned:
//   - RCX, RDX, R8, R9 and XMM0 to XMM5 reach the game function untouched (XMM4
//     and XMM5 carry arguments under __vectorcall), and so do the caller's first
//     STACK_ARGUMENT_SLOTS stack arguments: they are copied into this frame's
//     outgoing area, right above the 32-byte home space, where the game function
//     looks for them. A caller with fewer stack arguments has its own frame there,
//     which is mapped and only read.
//   - RAX, RDX, XMM0 and XMM1 (an integer result or a pair of them, a
//     floating-point result or a pair) are kept across the capture, which is a
//     plain C++ function free to change every volatile register.
// Without a saved target (never the case once the site points here: the slot is
// filled first) it returns zero in RAX, RDX, XMM0 and XMM1, and still captures.
// The unwind information lets the game's exception handling and debuggers walk
// through this frame.
//
// Declared in hooks/vehicle_boost.h as `void Orlendi::CaptureVehicleBoost()` (only its
// address is used), and calls `void Orlendi::CaptureVehicleBoostValue(void*)` and
// reads `Orlendi::savedVehicleBoostTarget`: the names below are their C++ symbols.

        .intel_syntax noprefix

#define ENTRY                _ZN7Orlendi19CaptureVehicleBoostEv
#define CAPTURE              _ZN7Orlendi24CaptureVehicleBoostValueEPv
#define SAVED_TARGET         _ZN7Orlendi23savedVehicleBoostTargetE

// The caller's stack argument slots passed through: arguments five to twelve,
// twice as many arguments as the game function is known to take. Each slot is a
// load and a store on every call (8 more slots measured about 1.5 ns a call).
#define STACK_ARGUMENT_SLOTS 8

// The frame below the two pushed registers, from RSP upwards:
#define HOME_SPACE           0x00   // 0x20 bytes, for whatever this frame calls
#define OUTGOING_ARGUMENTS   0x20   // STACK_ARGUMENT_SLOTS * 8 bytes
#define SAVED_XMM0           0x60   // results, kept across the capture (16-aligned)
#define SAVED_XMM1           0x70
#define SAVED_RAX            0x80
#define SAVED_RDX            0x88
#define FRAME_SIZE           0x98   // 8 more than a multiple of 16: with the return
                                    // address and two pushes RSP is 16-aligned at calls
// Above it: saved RBX, saved RBP, the return address, the caller's home space, then
// the caller's stack arguments.
#define CALLER_ARGUMENTS     (FRAME_SIZE + 8 + 8 + 8 + 0x20)
// RBP, the frame pointer, points at the saved results (a multiple of 16, at most 240).
#define FRAME_POINTER        SAVED_XMM0

// The layout checked where it is assembled: no area overlaps the next, the
// saved XMM registers are 16-aligned, the stack is aligned at calls.
        .if OUTGOING_ARGUMENTS + 8 * STACK_ARGUMENT_SLOTS > SAVED_XMM0 || SAVED_RDX + 8 > FRAME_SIZE
        .error "the frame of CaptureVehicleBoost overlaps itself"
        .endif
        .if FRAME_SIZE % 16 != 8 || SAVED_XMM0 % 16 != 0
        .error "the frame of CaptureVehicleBoost breaks the stack alignment"
        .endif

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
        mov     qword ptr [rbp + SAVED_RAX - FRAME_POINTER], rax
        mov     qword ptr [rbp + SAVED_RDX - FRAME_POINTER], rdx

        mov     rcx, rbx
        call    CAPTURE

        movaps  xmm0, xmmword ptr [rbp + SAVED_XMM0 - FRAME_POINTER]
        movaps  xmm1, xmmword ptr [rbp + SAVED_XMM1 - FRAME_POINTER]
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
        jmp     .Lreturned
        .seh_endproc
