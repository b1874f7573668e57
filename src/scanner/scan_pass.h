// One pass of the scanner over memory: the patterns it reads for with their plans, which of
// them still have no answer, the answers found so far, and the filter's tables for all of them.
// The loops (scan_loops.h) search ranges of memory for the pass; the image walk hands them the
// ranges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/byte_pattern.h"
#include "scanner/loop_measure.h"
#include "scanner/pattern_plan.h"
#include "scanner/pattern_scanner.h"

struct PassPattern {
    const BytePattern* pattern;
    const PatternPlan* plan; // the compiled one, or the one the pass made (ScanPass::made)
    std::size_t slot;        // where the caller wants the answer
};

// How the filter of several patterns reads for the patterns of a pass. At each position q it
// reads the byte at q (place 0) and the one `distance` further (place 1): bit i of low[k][n] is
// set where pattern i accepts, in place k, a byte whose low four bits are n, and bit i of
// high[k][n] where it accepts one whose high four bits are n; a byte is accepted where both of
// its entries hold the pattern's bit. Where both places accept, q - offset[i] is a start to
// verify.
struct FilterTables {
    std::size_t distance;
    std::size_t offset[PatternScanner::MaxPatternsPerPass];
    std::uint8_t low[2][16];
    std::uint8_t high[2][16];
};

// Made ready by StartPass alone, so that nothing more than what a pass uses is written for it.
struct ScanPass {
    PassPattern patterns[PatternScanner::MaxPatternsPerPass];
    PatternPlan made[PatternScanner::MaxPatternsPerPass]; // the plans of patterns made at run time
    std::size_t count;
    std::uint32_t open; // bit i: patterns[i] has no answer yet
    const std::uint8_t* found[PatternScanner::MaxPatternsPerPass];
    std::size_t longest; // the longest pattern's length
    FilterTables filter; // made by PlanFilter, for a pass of more than one pattern
};

// Where a loop searches: the starts in [begin, startLimit), reading nothing outside
// [begin, end); begin <= startLimit <= end.
struct ScanRange {
    const std::uint8_t* begin;
    const std::uint8_t* startLimit;
    const std::uint8_t* end;
};

// An empty pass; the place where it lies must stay the pass's while it is used.
void StartPass(ScanPass& pass);

// Adds a pattern that is searchable and has a fixed byte, with its plan (the compiled one when
// it has one), to a pass that has room for it; its answer starts as null.
void AddToPass(ScanPass& pass, const BytePattern& pattern, std::size_t slot);

// Makes the filter's tables for the patterns of the pass (filter_plan.cpp), at the distance where
// their filter pairs promise the fewest stops that are no match. Both places lie inside each
// pattern that has a fixed pair at that distance; a pattern without one is known by its anchor
// alone, put in the place that keeps the other inside the pattern where its length allows. The
// tables made last for patterns with compiled plans are kept, and taken again for the same plans.
void PlanFilter(ScanPass& pass);

// The end of the starts in the range at which a pattern of `length` fits: the range's start
// limit, or the first start whose match would run past the range's end (begin when none fits).
// Inline, as every search and every filter run asks it for each pattern, and of internal linkage:
// the AVX2 file asks it too, and one copy shared by all could be that file's (one_pattern_loop.h).
namespace {
inline const std::uint8_t* StartEnd(const ScanRange& range, std::size_t length) {
    const auto size = static_cast<std::size_t>(range.end - range.begin);
    if (size < length) {
        return range.begin;
    }
    const std::uint8_t* const lastFit = range.end - length + 1;
    return lastFit < range.startLimit ? lastFit : range.startLimit;
}
} // namespace

// Whether the pattern matches at `at`; its anchors are compared first. The caller makes sure
// that the pattern's length can be read from `at`.
bool MatchesAt(const std::uint8_t* at, const PassPattern& pattern);

// The answer of patterns[index], which leaves the open ones.
void RecordMatch(ScanPass& pass, std::size_t index, const std::uint8_t* at);

// The loop a chunk of the pass runs: SeveralPatterns while more than one pattern is open.
// (Inline for the chunks' sake; the AVX2 file must not use it, see one_pattern_loop.h.)
inline ScanLoop LoopOf(const ScanPass& pass) {
    return (pass.open & (pass.open - 1)) != 0 ? ScanLoop::SeveralPatterns : ScanLoop::OnePattern;
}
