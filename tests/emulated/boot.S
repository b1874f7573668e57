// The start of the image that runs the wide loops' checks alone on an emulated x86-64 machine
// (run_image.sh): the BIOS loads its first sector and runs it in real mode; that sector loads the
// rest of the image from the disk behind it, and enters long mode straight from real mode with
// the first GiB mapped to itself. The 64-bit part turns on what the vector loops need (SSE, and
// the AVX and AVX-512 registers through XSAVE's XCR0), points every processor exception at a
// report (bare_runtime.cpp), zeroes the uninitialized data, runs the static constructors and then
// the checks.
//
// The 2 MiB from 16 MiB on are mapped by 4 KiB pages, of which the first and the eighteenth are
// absent: a read before or past the sixteen pages between them (GuardedRegion, bare_runtime.h)
// faults, as a read outside a span does on the no-access pages of the native tests.

    .set PayloadSegment, 0x07E0 // the image's second sector, at 0x7E00
    .set SectorsPerRead, 32
    .set CodeSelector, 0x08
    .set DataSelector, 0x10
    .set ExceptionCount, 32

    .code16
    .section .boot, "ax"
    .globl BootEntry
BootEntry:
    cli
    xor %ax, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    mov $0x7C00, %sp
    mov %dl, bootDrive
    // Reads the payload's sectors, SectorsPerRead at a time, by the BIOS's LBA read (int 13h,
    // AH 42h): cx sectors left, bx the next sector's number.
    mov $PayloadSectors, %cx
    mov $1, %bx
readMore:
    test %cx, %cx
    jz payloadRead
    mov $SectorsPerRead, %ax
    cmp %ax, %cx
    jae 1f
    mov %cx, %ax
1:  mov %ax, dapCount
    mov %bx, dapSector
    mov %bx, %dx
    dec %dx
    shl $5, %dx // 32 paragraphs of 16 bytes a sector
    add $PayloadSegment, %dx
    mov %dx, dapSegment
    push %ax
    push %bx
    push %cx
    mov $0x42, %ah
    mov bootDrive, %dl
    mov $dap, %si
    int $0x13
    pop %cx
    pop %bx
    pop %ax
    jc diskError
    add %ax, %bx
    sub %ax, %cx
    jmp readMore
payloadRead:
    // The A20 line, by the system control port, so that addresses above 1 MiB are not wrapped.
    in $0x92, %al
    or $2, %al
    out %al, $0x92
    lgdt gdtPointer
    mov %cr4, %eax
    or $(1 << 5), %eax // PAE
    mov %eax, %cr4
    mov $pml4, %eax
    mov %eax, %cr3
    mov $0xC0000080, %ecx // EFER
    rdmsr
    or $(1 << 8), %eax // long mode
    wrmsr
    mov %cr0, %eax
    or $0x80000001, %eax // paging and protection at once
    mov %eax, %cr0
    ljmpl $CodeSelector, $LongEntry
diskError:
    mov $'D', %al
    out %al, $0xE9
1:  hlt
    jmp 1b

    .balign 8
gdt:
    .quad 0
    .quad 0x00AF9A000000FFFF // 64-bit code
    .quad 0x00CF92000000FFFF // data
gdtPointer:
    .word gdtPointer - gdt - 1
    .long gdt
    .balign 4
dap: // the disk address packet of int 13h, AH 42h
    .byte 16, 0
dapCount:
    .word 0
    .word 0 // offset
dapSegment:
    .word 0
dapSector:
    .quad 0
bootDrive:
    .byte 0
    .org 510
    .byte 0x55, 0xAA

    .code64
    .text
LongEntry:
    mov $DataSelector, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    mov $StackTop, %rsp
    mov %cr0, %rax
    and $~(1 << 2), %rax // no x87 emulation
    or $(1 << 1), %rax   // monitor the coprocessor
    mov %rax, %cr0
    mov %cr4, %rax
    or $((1 << 9) | (1 << 10) | (1 << 18)), %rax // FXSAVE and SSE, SSE exceptions, XSAVE
    mov %rax, %cr4
    xor %ecx, %ecx
    xor %edx, %edx
    mov $0xE7, %eax // x87, SSE, AVX, the AVX-512 mask and upper registers
    xsetbv
    mov $__bss_start, %rdi
    mov $__bss_end, %rcx
    sub %rdi, %rcx
    xor %eax, %eax
    rep stosb
    call SetExceptionGates
    mov $__init_array_start, %rbx
1:  cmp $__init_array_end, %rbx
    jae 2f
    call *(%rbx)
    add $8, %rbx
    jmp 1b
2:  call RunChecks
    mov %eax, %edi
    call PowerOff
1:  hlt
    jmp 1b

// An interrupt gate for each exception, to its stub.
SetExceptionGates:
    mov $idt, %rdi
    mov $exceptionStubs, %rax
    mov $ExceptionCount, %ecx
1:  mov %ax, (%rdi)
    movw $CodeSelector, 2(%rdi)
    movw $0x8E00, 4(%rdi) // present, interrupt gate
    mov %rax, %rdx
    shr $16, %rdx
    mov %dx, 6(%rdi)
    shr $16, %rdx
    mov %edx, 8(%rdi)
    movl $0, 12(%rdi)
    add $16, %rdi
    add $16, %rax
    loop 1b
    lidt idtPointer
    ret

// One stub of 16 bytes per exception: Fault(vector, the frame the processor pushed).
    .balign 16
exceptionStubs:
    .irp vector, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    .balign 16
    mov $\vector, %edi
    jmp exceptionEntry
    .endr
exceptionEntry:
    mov %rsp, %rsi
    and $-16, %rsp
    call Fault
1:  hlt
    jmp 1b

    .data
    .balign 8
idtPointer:
    .word ExceptionCount * 16 - 1
    .quad idt

    .bss
    .balign 16
idt:
    .fill ExceptionCount * 16, 1, 0

    .section .rodata
    .balign 4096
pml4:
    .quad pdpt + 3
    .fill 511, 8, 0
pdpt:
    .quad pd + 3
    .fill 511, 8, 0
pd: // 2 MiB pages but for the guarded ones
    .set i, 0
    .rept 512
    .if i == 8
    .quad guardedTable + 3
    .else
    .quad (i << 21) | 0x83
    .endif
    .set i, i + 1
    .endr
guardedTable:
    .set i, 0
    .rept 512
    .if i == 0 || i == 17
    .quad 0
    .else
    .quad 0x1000000 + (i << 12) + 3
    .endif
    .set i, i + 1
    .endr

    .section .note.GNU-stack, "", @progbits
