/* A stand-in for the part of the host's executable image that the probes search: the four
   code patterns, the first of them as the real start of a working handle-to-object routine,
   and decoys that a careless scanner mistakes for it. Its code and its data each fill pages of
   their own, so that a test can make them no-access without touching anything else. */
#include "host_image_layout.h"

    .intel_syntax noprefix
    .text
    .p2align 12
    .globl HostImageBegin
HostImageBegin:
    /* Decoy: the resolver pattern but for its last byte. */
    .byte 0x83, 0xF9, 0xFF, 0x74, 0x31, 0x4C, 0x8B, 0x0D, 0x00, 0x00, 0x00, 0x00
    .byte 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x09
    .byte 0xCC, 0xCC, 0xCC
    /* Decoy: a partial start that runs straight into the real routine. */
    .byte 0x83, 0xF9, 0xFF

/* void* HostImageResolver(int32_t handle), Windows x64 convention: the object of a script
   handle, from the pool that HostImageEntityPool points at ({uint32 count; pad; void** objects}),
   or null for -1 and for handles past the pool. */
    .globl HostImageResolver
HostImageResolver:
    .byte 0x83, 0xF9, 0xFF                     /* cmp ecx, -1 */
    .byte 0x74, 0x31                           /* je  .Lnull (offset 0x36) */
    .byte 0x4C, 0x8B, 0x0D                     /* mov r9, [rip + HostImageEntityPool] */
    .long HostImageEntityPool - (. + 4)
    .byte 0x44, 0x8B, 0xC1                     /* mov r8d, ecx */
    .byte 0x49, 0x8B, 0x41, 0x08               /* mov rax, [r9 + 8] */
    cmp r8d, dword ptr [r9]
    .byte 0x73, 0x05                           /* jae .Lnone: past the pool */
    mov rax, qword ptr [rax + r8 * 8]
    ret
.Lnone:
    xor eax, eax
    ret
    .fill (HostImageResolver + 0x36) - ., 1, 0xCC
.Lnull:
    xor eax, eax
    ret
    .byte 0xCC, 0xCC, 0xCC, 0xCC

    /* The rappel permission pattern: null test, short branch, 32-bit field load, shift. */
    .globl HostImageRappelPermissionPattern
HostImageRappelPermissionPattern:
    .byte 0x48, 0x85, 0xC0, 0x74, 0x3C, 0x8B, 0x80
    .long HOST_RAPPEL_PERMISSION_OFFSET
    .byte 0xC1, 0xE8, 0x0F
    .byte 0xCC, 0xCC

    /* The weapon block pattern: 64-bit field load and a null test of it. */
    .globl HostImageWeaponBlockPattern
HostImageWeaponBlockPattern:
    .byte 0x48, 0x8B, 0x9B
    .long HOST_WEAPON_BLOCK_OFFSET
    .byte 0x48, 0x85, 0xDB, 0x74, 0x2E, 0x33, 0xF6
    .byte 0xCC, 0xCC

    /* The weapon-info table pattern: a RIP-relative load of the table, an indexed lookup. */
    .globl HostImageWeaponInfoTablePattern
HostImageWeaponInfoTablePattern:
    .byte 0x48, 0x8B, 0x1D
    .long HostImageWeaponInfoTable - (. + 4)
    .byte 0x43, 0x8D, 0x14, 0x11, 0xD1, 0xFA, 0x48, 0x8B, 0x0C, 0xD3, 0x44, 0x3B, 0x59, 0x10, 0x74, 0x13
    .byte 0xCC, 0xCC, 0xCC, 0xCC
    .globl HostImageEnd
HostImageEnd:
    .p2align 12, 0xCC
    .globl HostImageCodePagesEnd
HostImageCodePagesEnd:

    .data
    .p2align 12
    .globl HostImageDataPage
HostImageDataPage:
    /* Set by the world: the handle-to-object pool the resolver reads. */
    .globl HostImageEntityPool
HostImageEntityPool:
    .quad HostImageEmptyPool
HostImageEmptyPool:
    .long 0, 0
    .quad 0
    /* The weapon-info table descriptor: {void** records; uint16 count}. */
    .globl HostImageWeaponInfoTable
HostImageWeaponInfoTable:
    .quad 0
    .quad 0
    .p2align 12

#ifdef __ELF__
    /* Keep the references between text and data link-time constants in a native executable. */
    .hidden HostImageEntityPool
    .hidden HostImageWeaponInfoTable
    .section .note.GNU-stack, "", @progbits
#endif
