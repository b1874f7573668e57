/* uint32_t KeptRegistersLostAcrossGuardedCall(const void* call, void (*routine)(void*),
                                                 void* context, uintptr_t* third)

   Loads a value of its own into every register the Windows x64 convention asks a routine to
   keep (rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15), calls call(routine, context, third), with
   nothing of its own held anywhere but in those registers, and answers a bit for each register
   that came back changed, in that order: bit 0 rbx, ..., bit 7 r15, bit 8 xmm6, ..., bit 17
   xmm15; 0 when every one survived. call is a routine of the fault guard that takes those three:
   Platform::RunGuarded (its third a reference) or HeliCrewGuardedCall. A compiled caller cannot
   make sure of this: its compiler chooses which of its values stay in registers and which go
   to the stack. */
    .section .rdata,"dr"
    .p2align 4
.Lxmm_values:
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .quad 0x3C3C000000000000 + \n * 0x0101010101, 0xA5A5000000000000 + \n * 0x0202020202
    .endr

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
    /* 32 bytes of home space for the call, the caller's xmm6 to xmm15, 8 to align to 16 */
    subq $200, %rsp
    .seh_stackalloc 200
    .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    movaps %xmm\n, (\n - 4) * 16(%rsp)
    .seh_savexmm %xmm\n, (\n - 4) * 16
    .endr
    .seh_endprologue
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
   then reads the byte at address: given an address that faults, a routine that faults before it
   could restore them. */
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
    movb (%rcx), %al
    retq
