/* Host code for the fault guard's tests, in a module of its own (platform_test_host.dll): the
   guard takes a fault for the plugin's own when its instruction lies in the image that holds
   the guard, which is the test program here, so the host's routines must lie outside it. Each
   routine follows the Windows x64 convention and carries the unwind information and frame
   handlers that compiled host code has, so that the system can walk through it and call its
   handlers as it does for the game's own code. */
    .text

/* The frame handler of the routines that catch an exception of their own, as __except does.
   Their handler data is {rva landing; uint32 code}: an exception of that code (any, for 0) on
   its way up is caught by unwinding to the landing, inside the routine's own frame. */
    .p2align 4
    .def HostCatchingHandler; .scl 3; .type 32; .endef
    .seh_proc HostCatchingHandler
HostCatchingHandler:
    /* 32 bytes of home space and two stacked arguments for RtlUnwindEx, 8 to align */
    subq $56, %rsp
    .seh_stackalloc 56
    .seh_endprologue
    movl $1, %eax              /* ExceptionContinueSearch */
    testl $0x66, 4(%rcx)       /* an unwind passing through: nothing to catch */
    jnz 1f
    movq 56(%r9), %r10         /* DISPATCHER_CONTEXT.HandlerData */
    movl 4(%r10), %r11d
    testl %r11d, %r11d
    jz 2f
    cmpl %r11d, (%rcx)
    jne 1f
2:
    movl (%r10), %eax
    addq 8(%r9), %rax          /* DISPATCHER_CONTEXT.ImageBase: the landing's address */
    movq %r8, 32(%rsp)         /* the context record */
    movq $0, 40(%rsp)          /* no history table */
    movq %rcx, %r8             /* the exception record */
    movq %rdx, %rcx            /* the routine's own frame */
    movq %rax, %rdx
    xorl %r9d, %r9d
    callq *__imp_RtlUnwindEx(%rip)
    int3                       /* RtlUnwindEx does not return */
1:
    addq $56, %rsp
    retq
    .seh_endproc

/* int HostAnswersAfterItsOwnFault(const uint8_t* at)

   The byte at `at`; 7 when reading it faults, which the routine's own frame handler catches. */
    .p2align 4
    .globl HostAnswersAfterItsOwnFault
    .def HostAnswersAfterItsOwnFault; .scl 2; .type 32; .endef
    .seh_proc HostAnswersAfterItsOwnFault
HostAnswersAfterItsOwnFault:
    .seh_handler HostCatchingHandler, @except
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movzbl (%rcx), %eax
    jmp 1f
.Lown_fault_caught:
    movl $7, %eax
1:
    addq $40, %rsp
    retq
    .seh_handlerdata
    .rva .Lown_fault_caught
    .long 0xC0000005           /* access violations only */
    .text
    .seh_endproc

/* int HostCatchesAnyException(void (*routine)(void*), void* context)

   Calls routine(context) and answers 0; 1 when an exception, of any code, left it: the frame
   handler catches it, as a script hook that catches a script's crash does. */
    .p2align 4
    .globl HostCatchesAnyException
    .def HostCatchesAnyException; .scl 2; .type 32; .endef
    .seh_proc HostCatchesAnyException
HostCatchesAnyException:
    .seh_handler HostCatchingHandler, @except
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
    jmp 1f
.Lany_caught:
    movl $1, %eax
1:
    addq $40, %rsp
    retq
    .seh_handlerdata
    .rva .Lany_caught
    .long 0
    .text
    .seh_endproc

/* The termination handler of HostReadsHoldingALock: when an unwind passes through the routine,
   it releases the lock that the routine keeps at offset 32 of its frame, as __finally does. */
    .p2align 4
    .def HostReleasingHandler; .scl 3; .type 32; .endef
    .seh_proc HostReleasingHandler
HostReleasingHandler:
    .seh_endprologue
    testl $0x66, 4(%rcx)
    jz 1f
    movq 32(%rdx), %r10
    lock decl (%r10)
1:
    movl $1, %eax              /* ExceptionContinueSearch */
    retq
    .seh_endproc

/* int HostReadsHoldingALock(const uint8_t* at, int32_t* lock)

   Takes the lock (adds 1), reads the byte at `at`, releases the lock (subtracts 1) and answers
   the byte. It does not handle a fault of its own; an unwind through it releases the lock. */
    .p2align 4
    .globl HostReadsHoldingALock
    .def HostReadsHoldingALock; .scl 2; .type 32; .endef
    .seh_proc HostReadsHoldingALock
HostReadsHoldingALock:
    .seh_handler HostReleasingHandler, @unwind
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rdx, 32(%rsp)
    lock incl (%rdx)
    movzbl (%rcx), %eax
    movq 32(%rsp), %rdx
    lock decl (%rdx)
    addq $40, %rsp
    retq
    .seh_endproc

    .section .rdata,"dr"
    .p2align 2
.Lspoiled_mxcsr:
    .long 0xFFC0               /* flush to zero, denormals are zero, round toward zero */
.Lspoiled_control_word:
    .short 0x0C7F              /* x87: round toward zero, 24-bit precision */
    .text

/* void HostSpoilsCallStateAndFaults(const uint8_t* at)

   Sets the state that a call must leave as it found it to values of its own (the direction
   flag, for a backward copy; the rounding and precision of MXCSR and of the x87 control word)
   and copies 16 bytes backwards from `at` onto its stack: given an address that faults, host
   code that faults in the middle of a backward string copy, before it could put them back. */
    .p2align 4
    .globl HostSpoilsCallStateAndFaults
    .def HostSpoilsCallStateAndFaults; .scl 2; .type 32; .endef
    .seh_proc HostSpoilsCallStateAndFaults
HostSpoilsCallStateAndFaults:
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    subq $24, %rsp
    .seh_stackalloc 24
    .seh_endprologue
    ldmxcsr .Lspoiled_mxcsr(%rip)
    fldcw .Lspoiled_control_word(%rip)
    std
    movq %rcx, %rsi
    leaq 15(%rsp), %rdi
    movl $16, %ecx
    rep movsb
    cld
    addq $24, %rsp
    popq %rdi
    popq %rsi
    retq
    .seh_endproc

    .section .drectve
    .ascii " -export:HostAnswersAfterItsOwnFault"
    .ascii " -export:HostCatchesAnyException"
    .ascii " -export:HostReadsHoldingALock"
    .ascii " -export:HostSpoilsCallStateAndFaults"
