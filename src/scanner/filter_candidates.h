// What the vector filters of several patterns (scan_avx2.cpp, scan_avx512.cpp) share: where the
// positions that matter end, the verification of the candidates a vector of positions flagged,
// and the last few starts no vector reaches. Compiled for every processor: the wide files call
// it only when a vector flagged something, which is rare.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/pattern_scanner.h"
#include "scanner/scan_pass.h"

// One search of a range by a filter: for each pattern, where its starts end in the range, and
// where the positions end that can hold the first place of some pattern's start. A filter that
// reads its positions in several streams at once (runs of positions side by side, the lowest
// first) keeps here what a stream above the lowest found, until the streams below it are read:
// the pass takes only answers that nothing lower can beat.
struct FilterRun {
    const ScanRange* range;
    ScanPass* pass;
    const std::uint8_t* startEnds[PatternScanner::MaxPatternsPerPass];
    const std::uint8_t* positionEnd;
    std::uint32_t held; // bit i: the pattern holds heldMatch[i], found in heldStream[i]
    const std::uint8_t* heldMatch[PatternScanner::MaxPatternsPerPass];
    std::size_t heldStream[PatternScanner::MaxPatternsPerPass];
};

// The run over the range for the open patterns of the pass; both must outlive it.
FilterRun StartFilterRun(const ScanRange& range, ScanPass& pass);

// Verifies the candidates of the positions from q: bit j of `flagged` is set where
// patternsAt[j] names (one bit per pattern) the patterns that accept both places at q + j.
// Lowest position first, each open pattern recording its first match, whose start is its
// position less the pattern's filter offset, so that its first match is its lowest start.
// Starts before the range's begin and from the pattern's start end on are not taken. The
// positions lie in `stream` (0: the lowest, or the only one): a match in a higher stream is
// held, and only where no lower stream holds one for the pattern.
void VerifyFlagged(FilterRun& run, std::size_t stream, const std::uint8_t* q, const std::uint8_t* patternsAt,
                   std::uint64_t flagged);

// Once every stream is read: the held matches become the pass's answers.
void TakeHeldMatches(FilterRun& run);

// The starts whose positions the filter did not reach, from `covered` on, one at a time: none,
// but for a pattern too short to hold both of its places, its last few starts.
void FinishPortably(FilterRun& run, const std::uint8_t* covered);
