// The portable loop: every start, one at a time, with no vector instructions. It is the plainest
// form of the search that the vector loops must agree with, and it searches what is left
// where a span is too short for one vector step.
#include "scanner/scan_loops.h"

namespace ScanLoops {

const std::uint8_t* FindPortable(const ScanRange& range, const PassPattern& pattern) {
    const std::uint8_t* const startEnd = StartEnd(range, pattern.plan->length);
    for (const std::uint8_t* at = range.begin; at < startEnd; ++at) {
        if (MatchesAt(at, pattern)) {
            return at;
        }
    }
    return nullptr;
}

void FindEachPortable(const ScanRange& range, ScanPass& pass) {
    const std::uint8_t* startEnds[PatternScanner::MaxPatternsPerPass] = {};
    const std::uint8_t* farthest = range.begin;
    for (std::size_t i = 0; i < pass.count; ++i) {
        startEnds[i] = StartEnd(range, pass.patterns[i].plan->length);
        farthest = startEnds[i] > farthest ? startEnds[i] : farthest;
    }
    for (const std::uint8_t* at = range.begin; at < farthest && pass.open != 0; ++at) {
        for (std::uint32_t open = pass.open; open != 0; open &= open - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(open));
            if (at < startEnds[i] && MatchesAt(at, pass.patterns[i])) {
                RecordMatch(pass, i, at);
            }
        }
    }
}

} // namespace ScanLoops
