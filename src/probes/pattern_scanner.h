// Finds a BytePattern in the host's main executable image.
#pragma once

#include <cstdint>

#include "probes/byte_pattern.h"

namespace PatternScanner {

// The lowest address in the host image at which the pattern matches, or null. The image
// range is asked for afresh at every call; pages that cannot be read are skipped, and
// readable regions that touch form one span, so a match may cross a region boundary.
// Nothing is read outside the image or outside a readable region; nothing is allocated.
// An empty image range (the platform's query failed) finds nothing.
const std::uint8_t* Find(const BytePattern& pattern);

// The lowest p in [begin, end - length] at which the pattern matches, or null; a pattern
// longer than the span, or an empty mask, is never found. Reads only bytes in [begin, end).
// A pattern of wildcards only matches at begin. Null pointers, a null mask or bytes, or end
// below begin find nothing.
const std::uint8_t* FindInSpan(const std::uint8_t* begin, const std::uint8_t* end,
                               const BytePattern& pattern);

// The search loops FindInSpan chooses between, once, by what the processor offers. All give
// the same answers; they differ only in speed.
enum class ScanPath {
    Portable, // one start at a time, no vector instructions
    Sse2,     // 64 starts per step; every x86-64 processor has it
    Avx2,     // 128 starts per step, where the processor has AVX2
};

// Whether this processor can run the path (Portable and Sse2 always).
bool IsScanPathAvailable(ScanPath path);
// The path FindInSpan uses.
ScanPath ChosenScanPath();
// FindInSpan through the given path; a path the processor cannot run falls back to Portable.
const std::uint8_t* FindInSpanWith(ScanPath path, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern);

} // namespace PatternScanner
