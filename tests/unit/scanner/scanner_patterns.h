// The patterns the scanner's tests search for: the four real ones and four that reach the
// corners of the search plans. Without the test framework, so that the checks of the wide loops
// on the emulated machine (tests/emulated) search for the same ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "probes/code_patterns.h"

inline std::size_t LengthOf(const BytePattern& pattern) {
    return std::strlen(pattern.mask);
}

// Beside the four real patterns: a single fixed byte (one anchor only, the filter knowing it by
// that byte beside any other), fixed bytes between wildcards (no two side by side), a last fixed
// byte after wildcards (known in the filter's second place), and two anchors that hold the same
// value, with a mask character other than 'x' (which a pattern text never writes) that demands
// equality all the same. Eight: one pass of the filter.
inline const std::uint8_t SameValue[] = {0xC7, 0x05, 0xC7, 0xC7};
inline const BytePattern PatternTable[] = {
    ResolverPattern,
    RappelPermissionPattern.pattern,
    WeaponBlockPattern.pattern,
    WeaponInfoTablePattern.pattern,
    PatternOf<"9E">,
    PatternOf<"?? F1 ?? ?? 0F ??">,
    PatternOf<"?? ?? ?? 6F">,
    {"xyxx", SameValue},
};
inline constexpr std::size_t PatternCount = std::size(PatternTable);
