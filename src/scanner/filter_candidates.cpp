#include "scanner/filter_candidates.h"

namespace {

std::size_t Remaining(const std::uint8_t* p, const std::uint8_t* end) {
    return static_cast<std::size_t>(end - p);
}

} // namespace

FilterRun StartFilterRun(const ScanRange& range, ScanPass& pass) {
    // Not zeroed whole: a run is made for every chunk, and startEnds beyond the pass's patterns
    // and the held matches are never read before they are written.
    FilterRun run;
    run.range = &range;
    run.pass = &pass;
    run.positionEnd = range.begin;
    run.held = 0;
    for (std::size_t i = 0; i < pass.count; ++i) {
        run.startEnds[i] = StartEnd(range, pass.patterns[i].plan->length);
        const std::size_t reach = Remaining(range.begin, run.startEnds[i]) + pass.filter.offset[i];
        const std::uint8_t* const end =
            reach < Remaining(range.begin, range.end) ? range.begin + reach : range.end;
        run.positionEnd = end > run.positionEnd ? end : run.positionEnd;
    }
    return run;
}

void VerifyFlagged(FilterRun& run, std::size_t stream, const std::uint8_t* q, const std::uint8_t* patternsAt,
                   std::uint64_t flagged) {
    ScanPass& pass = *run.pass;
    for (; flagged != 0; flagged &= flagged - 1) {
        const auto at = static_cast<std::size_t>(__builtin_ctzll(flagged));
        for (std::uint32_t open = patternsAt[at] & pass.open; open != 0; open &= open - 1) {
            const auto i = static_cast<std::size_t>(__builtin_ctz(open));
            const std::size_t offset = pass.filter.offset[i];
            if ((run.held >> i & 1) != 0 && run.heldStream[i] <= stream) {
                continue;
            }
            if (Remaining(run.range->begin, q + at) < offset) {
                continue;
            }
            const std::uint8_t* const start = q + at - offset;
            if (start >= run.startEnds[i] || !MatchesAt(start, pass.patterns[i])) {
                continue;
            }
            if (stream == 0) {
                RecordMatch(pass, i, start);
            } else {
                run.held |= std::uint32_t{1} << i;
                run.heldMatch[i] = start;
                run.heldStream[i] = stream;
            }
        }
    }
}

void TakeHeldMatches(FilterRun& run) {
    ScanPass& pass = *run.pass;
    for (std::uint32_t held = run.held & pass.open; held != 0; held &= held - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctz(held));
        RecordMatch(pass, i, run.heldMatch[i]);
    }
    run.held = 0;
}

void FinishPortably(FilterRun& run, const std::uint8_t* covered) {
    // Where the filter reached every position a start can have, as it does unless a pattern is
    // too short for its places, nothing is left.
    if (covered >= run.positionEnd) {
        return;
    }
    ScanPass& pass = *run.pass;
    for (std::uint32_t open = pass.open; open != 0; open &= open - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctz(open));
        const std::size_t offset = pass.filter.offset[i];
        const std::uint8_t* const from =
            Remaining(run.range->begin, covered) < offset ? run.range->begin : covered - offset;
        for (const std::uint8_t* start = from; start < run.startEnds[i]; ++start) {
            if (MatchesAt(start, pass.patterns[i])) {
                RecordMatch(pass, i, start);
                break;
            }
        }
    }
}
