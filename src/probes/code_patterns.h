// The four runs of host code the probes search for, each written once, as its bytes, below the
// listing of the instructions they encode (each line starting at the offset from the match
// start). The ?? bytes differ between host builds, and are what a probe reads out of a match;
// every other byte must be equal.
#pragma once

#include "scanner/pattern_scanner.h"

// The first instructions of the host routine that turns a script handle into an object
// address; the match start is the routine's entry.
//   +0   83 F9 FF                cmp  ecx, -1
//   +3   74 31                   je   short +0x31
//   +5   4C 8B 0D ?? ?? ?? ??    mov  r9, qword ptr [rip + disp32]
//   +12  44 8B C1                mov  r8d, ecx
//   +15  49 8B 41 08             mov  rax, qword ptr [r9 + 0x8]
inline constexpr BytePattern ResolverPattern =
    PatternOf<"83 F9 FF 74 31 4C 8B 0D ?? ?? ?? ?? 44 8B C1 49 8B 41 08">;

// A field load whose displacement is the rappel permission offset (the rappel permission word lies
// 4 bytes beyond it in the vehicle's record).
//   +0   48 85 C0                test rax, rax
//   +3   74 3C                   je   short +0x3C
//   +5   8B 80 ?? ?? ?? ??       mov  eax, dword ptr [rax + disp32]
//   +11  C1 E8 0F                shr  eax, 0xF
inline constexpr DisplacementPattern RappelPermissionPattern =
    WithDisplacement<"48 85 C0 74 3C 8B 80 ?? ?? ?? ?? C1 E8 0F">({.at = 7, .instructionEnd = 11});

// A pointer field load whose displacement is the offset of a vehicle's weapon block pointer.
//   +0   48 8B 9B ?? ?? ?? ??    mov  rbx, qword ptr [rbx + disp32]
//   +7   48 85 DB                test rbx, rbx
//   +10  74 ??                   je   short
//   +12  33 F6                   xor  esi, esi
inline constexpr DisplacementPattern WeaponBlockPattern =
    WithDisplacement<"48 8B 9B ?? ?? ?? ?? 48 85 DB 74 ?? 33 F6">({.at = 3, .instructionEnd = 7});

// A RIP-relative load of the weapon-info table descriptor, then a lookup in its array: the
// descriptor lies at the end of the first instruction plus its displacement.
//   +0   48 8B 1D ?? ?? ?? ??    mov  rbx, qword ptr [rip + disp32]
//   +7   43 8D 14 11             lea  edx, [r9 + r10]
//   +11  D1 FA                   sar  edx, 1
//   +13  48 8B 0C D3             mov  rcx, qword ptr [rbx + rdx * 8]
//   +17  44 3B 59 10             cmp  r11d, dword ptr [rcx + 0x10]
//   +21  74 13                   je   short +0x13
inline constexpr DisplacementPattern WeaponInfoTablePattern =
    WithDisplacement<"48 8B 1D ?? ?? ?? ?? 43 8D 14 11 D1 FA 48 8B 0C D3 44 3B 59 10 74 13">(
        {.at = 3, .instructionEnd = 7});
