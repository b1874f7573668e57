// The scanner's search loops, one file per instruction set (scan_portable.cpp, scan_sse2.cpp,
// scan_avx2.cpp, scan_avx512.cpp), and the routine that picks among them (scan_path.cpp). Each loop searches
// one range of memory that may be read whole (scan_pass.h) and answers with the lowest start in
// the range at which a pattern matches; they differ only in speed. The prefetch a loop is given
// is PerLine, PerPage or None (Measured there runs as PerLine), and the path one the processor
// runs: what a tuning leaves Measured is taken from the measurement first (loop_measure.h).
#pragma once

#include <cstdint>

#include "scanner/pattern_scanner.h"
#include "scanner/scan_pass.h"

namespace ScanLoops {

// The lowest start of the pattern in the range, or null.
const std::uint8_t* FindPortable(const ScanRange& range, const PassPattern& pattern);
const std::uint8_t* FindSse2(const ScanRange& range, const PassPattern& pattern,
                             PatternScanner::Prefetch prefetch);
// Only where the processor runs AVX2.
const std::uint8_t* FindAvx2(const ScanRange& range, const PassPattern& pattern,
                             PatternScanner::Prefetch prefetch);

// Only where the processor runs the AVX-512 path (pattern_scanner.h).
const std::uint8_t* FindAvx512(const ScanRange& range, const PassPattern& pattern,
                               PatternScanner::Prefetch prefetch);

// Records, for every open pattern of the pass, its lowest start in the range, if it has one.
void FindEachPortable(const ScanRange& range, ScanPass& pass);
// Only where the processor runs AVX2: the filter, which reads for all open patterns at once.
void FindEachAvx2(const ScanRange& range, ScanPass& pass, PatternScanner::Prefetch prefetch);
// Only where the processor runs the AVX-512 path: the same filter, 64 positions at a time.
void FindEachAvx512(const ScanRange& range, ScanPass& pass, PatternScanner::Prefetch prefetch);

// Clears the upper halves of the vector registers, which an AVX2 or AVX-512 loop ended by a
// fault leaves in use, so that the SSE code after it runs without a transition penalty.
void LeaveAvx2();

// FindEach for the open patterns of the pass over the range, through the path (one the
// processor runs) and a prefetch of the three: one open pattern takes the path's one-pattern
// loop; several take the filter on the AVX2 and AVX-512 paths, and on the SSE2 path its one-pattern loop
// once for each of them, the range being small enough to stay in the processor's cache
// meanwhile.
void ScanRangeWith(PatternScanner::ScanPath path, PatternScanner::Prefetch prefetch, const ScanRange& range,
                   ScanPass& pass);

} // namespace ScanLoops
