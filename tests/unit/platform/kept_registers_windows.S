/* uint32_t KeptRegistersLostAcrossGuardedCall(const void* call, void (*routine)(void*),
                                                 void* context, uintptr_t* third)

   Loads a value of its own into every register the Windows x64 convention asks a routine to
   keep (rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15) and into the control bits of MXCSR and of the
   x87 control word, calls call(routine, context, third), with nothing of its own held anywhere
   but in those registers, and answers a bit for each that came back changed, in that order:
   bit 0 rbx, ..., bit 7 r15, bit 8 xmm6, ..., bit 17 xmm15, bit 18 MXCSR, bit 19 the x87
   control word; bit 20 when the direction flag came back set, which the convention asks every
   routine to leave clear; 0 when all of it survived. It puts its own caller's MXCSR, control
   word and a clear direction flag back before it returns. call is a routine of the fault guard
   that takes those three: Platform::RunGuarded (its third a reference) or HeliCrewGuardedCall.
   A compiled caller cannot make sure of this: its compiler chooses which of its values stay in
   registers and which go to the stack. */
    .section .rdata,"dr"
    .p2align 4
.Lxmm_values:
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .quad 0x3C3C000000000000 + \n * 0x0101010101, 0xA5A5000000000000 + \n * 0x0202020202
    .endr
    .p2align 2
.Lcaller_mxcsr:
    .long 0x3F80               /* every exception masked, round down */
.Lcaller_control_word:
    .short 0x027F              /* x87: 53-bit precision */
.Lspoiled_mxcsr:
    .long 0xFFC0               /* flush to zero, denormals are zero, round toward zero */
.Lspoiled_control_word:
    .short 0x0C7F              /* x87: round toward zero, 24-bit precision */

    .macro load_value reg, n
    movabsq $(0x5EED000000000000 + \n * 0x0001010101010101), %\reg
    .endm
    .macro check_value reg, n
    movabsq $(0x5EED000000000000 + \n * 0x0001010101010101), %rax
    cmpq %rax, %\reg
    je 1f
    orl $(1 << \n), %ecx
1:
    .endm
    .macro check_xmm n
    pcmpeqb .Lxmm_values + (\n - 6) * 16(%rip), %xmm\n
    pmovmskb %xmm\n, %eax
    cmpl $0xFFFF, %eax
    je 1f
    orl $(1 << (\n + 2)), %ecx
1:
    .endm

    .text
    .p2align 4
    .globl KeptRegistersLostAcrossGuardedCall
    .def KeptRegistersLostAcrossGuardedCall; .scl 2; .type 32; .endef
    .seh_proc KeptRegistersLostAcrossGuardedCall
KeptRegistersLostAcrossGuardedCall:
    .irp reg, rbp, rbx, rdi, rsi, r12, r13, r14, r15
    pushq %\reg
    .seh_pushreg %\reg
    .endr
    /* 32 bytes of home space for the call, the caller's xmm6 to xmm15, its MXCSR at 192 and
       x87 control word at 196 */
    subq $200, %rsp
    .seh_stackalloc 200
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps %xmm\n, (\n - 4) * 16(%rsp)
    .seh_savexmm %xmm\n, (\n - 4) * 16
    .endr
    .seh_endprologue
    stmxcsr 192(%rsp)
    fnstcw 196(%rsp)
    ldmxcsr .Lcaller_mxcsr(%rip)
    fldcw .Lcaller_control_word(%rip)
    movq %rcx, %rax
    movq %rdx, %rcx
    movq %r8, %rdx
    movq %r9, %r8
    load_value rbx, 0
    load_value rbp, 1
    load_value rdi, 2
    load_value rsi, 3
    load_value r12, 4
    load_value r13, 5
    load_value r14, 6
    load_value r15, 7
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps .Lxmm_values + (\n - 6) * 16(%rip), %xmm\n
    .endr
    callq *%rax
    xorl %ecx, %ecx
    check_value rbx, 0
    check_value rbp, 1
    check_value rdi, 2
    check_value rsi, 3
    check_value r12, 4
    check_value r13, 5
    check_value r14, 6
    check_value r15, 7
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    check_xmm \n
    .endr
    /* The home space is free again: it takes the state read back. The status bits of MXCSR
       may change in any call. */
    stmxcsr (%rsp)
    movl (%rsp), %eax
    andl $0xFFC0, %eax
    cmpl .Lcaller_mxcsr(%rip), %eax
    je 1f
    orl $(1 << 18), %ecx
1:
    fnstcw 8(%rsp)
    movzwl 8(%rsp), %eax
    cmpw .Lcaller_control_word(%rip), %ax
    je 1f
    orl $(1 << 19), %ecx
1:
    pushfq
    popq %rax
    testl $0x400, %eax
    jz 1f
    orl $(1 << 20), %ecx
1:
    cld
    ldmxcsr 192(%rsp)
    fldcw 196(%rsp)
    movl %ecx, %eax
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps (\n - 4) * 16(%rsp), %xmm\n
    .endr
    addq $200, %rsp
    .irp reg, r15, r14, r13, r12, rsi, rdi, rbx, rbp
    popq %\reg
    .endr
    retq
    .seh_endproc

/* void OverwriteKeptRegistersAndRead(void* address)

   Overwrites every register its caller may keep values in, as a routine that uses them would,
   sets the direction flag, MXCSR and the x87 control word to values of its own, then reads the
   byte at address: given an address that faults, a routine that faults before it could restore
   them (given one that does not, it returns with them spoiled). */
    .p2align 4
    .globl OverwriteKeptRegistersAndRead
    .def OverwriteKeptRegistersAndRead; .scl 2; .type 32; .endef
OverwriteKeptRegistersAndRead:
    .irp reg, rbx, rbp, rdi, rsi, r12, r13, r14, r15
    movq $-1, %\reg
    .endr
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    pxor %xmm\n, %xmm\n
    .endr
    ldmxcsr .Lspoiled_mxcsr(%rip)
    fldcw .Lspoiled_control_word(%rip)
    std
    movb (%rcx), %al
    retq

/* void CopyWithStringMove(void* to, const void* from, size_t size)

   Copies size bytes with one string move, which copies forwards only while the direction flag
   is clear, as the convention promises every routine on entry. */
    .p2align 4
    .globl CopyWithStringMove
    .def CopyWithStringMove; .scl 2; .type 32; .endef
    .seh_proc CopyWithStringMove
CopyWithStringMove:
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    .seh_endprologue
    movq %rcx, %rdi
    movq %rdx, %rsi
    movq %r8, %rcx
    rep movsb
    popq %rdi
    popq %rsi
    retq
    .seh_endproc
