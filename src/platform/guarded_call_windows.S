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
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rdi
    .seh_pushreg %rdi
    pushq %rsi
    .seh_pushreg %rsi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    /* 32 bytes of home space for the call, ten xmm slots, 8 bytes to align the stack to 16 */
    subq $200, %rsp
    .seh_stackalloc 200
    movaps %xmm6, 32(%rsp)
    .seh_savexmm %xmm6, 32
    movaps %xmm7, 48(%rsp)
    .seh_savexmm %xmm7, 48
    movaps %xmm8, 64(%rsp)
    .seh_savexmm %xmm8, 64
    movaps %xmm9, 80(%rsp)
    .seh_savexmm %xmm9, 80
    movaps %xmm10, 96(%rsp)
    .seh_savexmm %xmm10, 96
    movaps %xmm11, 112(%rsp)
    .seh_savexmm %xmm11, 112
    movaps %xmm12, 128(%rsp)
    .seh_savexmm %xmm12, 128
    movaps %xmm13, 144(%rsp)
    .seh_savexmm %xmm13, 144
    movaps %xmm14, 160(%rsp)
    .seh_savexmm %xmm14, 160
    movaps %xmm15, 176(%rsp)
    .seh_savexmm %xmm15, 176
    .seh_endprologue
    movq %rsp, (%r8)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    movl $1, %eax
.Lrestore:
    movaps 32(%rsp), %xmm6
    movaps 48(%rsp), %xmm7
    movaps 64(%rsp), %xmm8
    movaps 80(%rsp), %xmm9
    movaps 96(%rsp), %xmm10
    movaps 112(%rsp), %xmm11
    movaps 128(%rsp), %xmm12
    movaps 144(%rsp), %xmm13
    movaps 160(%rsp), %xmm14
    movaps 176(%rsp), %xmm15
    addq $200, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rsi
    popq %rdi
    popq %rbx
    popq %rbp
    retq
    .globl HeliCrewGuardedCallResume
HeliCrewGuardedCallResume:
    xorl %eax, %eax
    jmp .Lrestore
    .seh_endproc
