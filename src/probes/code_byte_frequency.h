// How common each byte value is in x86-64 machine code, for choosing a pattern's anchors.
#pragma once

#include <cstdint>

// Occurrences of byte value b per 10^9 bytes of x86-64 code (0x48, the REX.W prefix, is about
// 4 %; the rarest values about 0.04 %). Measured once on a large compiled library by
// bench/code_byte_frequency_gen.cpp; the order of the values is what matters, not their size.
extern const std::uint32_t CodeByteFrequency[256];
