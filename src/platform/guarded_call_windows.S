/* int HeliCrewGuardedCall(void (*routine)(void*), void* context, uintptr_t* resumeStack)

   Calls routine(context) and answers 1. Before the call it saves every register the Windows
   x64 convention asks a routine to keep (rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15) in its own
   frame and stores its stack pointer in *resumeStack. The fault guard's exception handler
   resumes a faulted routine at HeliCrewGuardedCallResume with that stack pointer: the saved
   registers come back from this frame, and the call answers 0. Whatever the routine had put on
   the stack below this frame is dropped, with nothing to unwind. The unwind information below
   lets the system walk through this frame for every exception the guard passes on. */
    .text
    .p2align 4
    .globl HeliCrewGuardedCall
    .def HeliCrewGuardedCall; .scl 2; .type 32; .endef
    .seh_proc HeliCrewGuardedCall
HeliCrewGuardedCall:
    .irp reg, rbp, rbx, rdi, rsi, r12, r13, r14, r15
    pushq %\reg
    .seh_pushreg %\reg
    .endr
    /* 32 bytes of home space for the call, ten xmm slots, 8 bytes to align the stack to 16 */
    subq $200, %rsp
    .seh_stackalloc 200
    /* xmm6 to xmm15 in the ten slots above the home space: xmm<n> at (n - 4) * 16 */
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps %xmm\n, (\n - 4) * 16(%rsp)
    .seh_savexmm %xmm\n, (\n - 4) * 16
    .endr
    .seh_endprologue
    movq %rsp, (%r8)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    movl $1, %eax
.Lrestore:
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps (\n - 4) * 16(%rsp), %xmm\n
    .endr
    addq $200, %rsp
    .irp reg, r15, r14, r13, r12, rsi, rdi, rbx, rbp
    popq %\reg
    .endr
    retq
    .globl HeliCrewGuardedCallResume
HeliCrewGuardedCallResume:
    xorl %eax, %eax
    jmp .Lrestore
    .seh_endproc
