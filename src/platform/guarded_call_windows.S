/* int HeliCrewGuardedCall(void (*routine)(void*), void* context, uintptr_t* frameRecord)

   Calls routine(context) and answers 1. frameRecord is the fault guard's record of this call,
   whose first word receives the stack pointer the routine is called with. Before the call it
   saves every register the Windows x64 convention asks a routine to keep (rbx, rbp, rdi, rsi,
   r12-r15, xmm6-xmm15), MXCSR and the x87 control word in its own frame, and keeps frameRecord
   there for the frame handler. The fault guard ends a faulted routine at
   HeliCrewGuardedCallResume with that stack pointer: the direction flag is cleared, MXCSR and
   the x87 control word (on an emptied x87 stack) and the saved registers come back from this
   frame, and the call answers 0. Whatever the routine had put on the stack below this frame is
   dropped.

   The unwind information lets the system walk through this frame, and names the fault guard's
   frame handler (fault_guard_windows.cpp), which the system calls for an exception raised below
   this frame that the frames below did not handle, and when an unwind passes through it.

   The frame, from the stack pointer the routine is called with:
     0    32 bytes of home space for the call
     32   xmm6 to xmm15, xmm<n> at (n - 4) * 16
     192  MXCSR (4 bytes), 196 the x87 control word (2 bytes)
     200  frameRecord (HeliCrewGuardedCallRecordSlot in fault_guard_windows.cpp)
     208  8 bytes that align the stack to 16 */
    .text
    .p2align 4
    .globl HeliCrewGuardedCall
    .def HeliCrewGuardedCall; .scl 2; .type 32; .endef
    .seh_proc HeliCrewGuardedCall
HeliCrewGuardedCall:
    .seh_handler HeliCrewGuardedCallHandler, @except, @unwind
    .irp reg, rbp, rbx, rdi, rsi, r12, r13, r14, r15
    pushq %\reg
    .seh_pushreg %\reg
    .endr
    subq $216, %rsp
    .seh_stackalloc 216
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps %xmm\n, (\n - 4) * 16(%rsp)
    .seh_savexmm %xmm\n, (\n - 4) * 16
    .endr
    .seh_endprologue
    stmxcsr 192(%rsp)
    fnstcw 196(%rsp)
    movq %r8, 200(%rsp)
    movq %rsp, (%r8)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    movl $1, %eax
.Lrestore:
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps (\n - 4) * 16(%rsp), %xmm\n
    .endr
    addq $216, %rsp
    .irp reg, r15, r14, r13, r12, rsi, rdi, rbx, rbp
    popq %\reg
    .endr
    retq
    .globl HeliCrewGuardedCallResume
HeliCrewGuardedCallResume:
    cld
    ldmxcsr 192(%rsp)
    fninit
    fldcw 196(%rsp)
    xorl %eax, %eax
    jmp .Lrestore
    .seh_endproc
