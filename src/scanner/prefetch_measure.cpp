#include "scanner/prefetch_measure.h"

#include <x86intrin.h>

PrefetchMeasureRecord PrefetchMeasurements;

namespace {

using PatternScanner::Prefetch;

std::size_t IndexOf(Prefetch prefetch) {
    for (std::size_t i = 0; i < PrefetchChoices; ++i) {
        if (PrefetchChoiceOrder[i] == prefetch) {
            return i;
        }
    }
    return 0;
}

// Cycles per 1024 bytes, times 256 so that the smallest of them still differ.
std::uint64_t Cost(std::size_t bytes, std::uint64_t cycles) {
    const std::uint64_t kibibytes = bytes >> 10;
    const std::uint64_t scaled = cycles > (UINT64_MAX >> 8) ? UINT64_MAX : cycles << 8;
    return scaled / kibibytes;
}

// The lower of the two middle costs of a choice's first `rounds` rounds. Not the fastest round:
// on a Zen 3 guest the fastest chunk ranked one per page first in 5 of 12 fresh measurements of
// code, where whole passes put it last (10 to 20 % behind none); a round can be fast by chance (a
// quiet moment of the other tenants), and the middle of the rounds is what most of the search
// then meets.
std::uint64_t MedianCost(const std::uint64_t (&costs)[TrialRounds], std::size_t rounds) {
    std::uint64_t sorted[TrialRounds];
    for (std::size_t i = 0; i < rounds; ++i) {
        std::size_t at = i;
        for (; at > 0 && sorted[at - 1] > costs[i]; --at) {
            sorted[at] = sorted[at - 1];
        }
        sorted[at] = costs[i];
    }
    return sorted[(rounds - 1) / 2];
}

bool IsDropped(const PrefetchTrials& trials, std::size_t choice) {
    return (trials.dropped >> choice & 1U) != 0;
}

// A choice other than the first (PerLine) is taken only where it was faster by more than a
// twentieth. On a shared machine there are whole stretches in which memory comes at the speed
// left over by others, every choice reads alike, and one a little ahead by chance would be kept
// for good, 10 to 20 % behind once the machine is quiet again (seen on a Zen 5 guest). Per line
// was the fastest, or within a few percent of it, for every loop on every processor measured but
// one, where another choice won by far more (one pattern on Zen 4: per page, by about 40 %).
constexpr std::uint64_t LeadOverFirst = 20;
// Behind by more than a quarter after EarlyRounds: the choices that lose by far leave early (the
// filter on Zen 2 and Zen 3: per page 1.6 to 1.8 times and none 1.3 to 1.5 times as slow as per
// line, whose trials were most of what measuring cost the first use), those that come within a
// few tenths of each other take all their rounds (one pattern on Zen 3: none 7 to 15 % ahead of
// per line).
constexpr std::uint64_t DropBehind = 4;

// Once every choice has had EarlyRounds, those behind the fastest by more than DropBehind's
// share take no more trials. Judged on the first EarlyRounds costs alone, which never change
// once recorded, so asking again later drops nothing more.
void DropFarBehind(PrefetchTrials& trials) {
    std::uint64_t median[PrefetchChoices];
    std::uint64_t fastest = UINT64_MAX;
    for (std::size_t i = 0; i < PrefetchChoices; ++i) {
        if (trials.trials[i] < EarlyRounds) {
            return;
        }
        median[i] = MedianCost(trials.costs[i], EarlyRounds);
        fastest = median[i] < fastest ? median[i] : fastest;
    }
    for (std::size_t i = 0; i < PrefetchChoices; ++i) {
        if (median[i] - fastest > fastest / DropBehind) {
            trials.dropped = static_cast<std::uint8_t>(trials.dropped | 1U << i);
        }
    }
}

// Once every choice still in the trials has had its rounds, or one alone is left, the fastest
// by its median is kept (the earlier of equals), with the first kept unless another leads it by
// more than LeadOverFirst's share.
void DecideWhenDone(PrefetchTrials& trials) {
    const bool oneLeft = static_cast<std::size_t>(__builtin_popcount(trials.dropped)) + 1 == PrefetchChoices;
    std::uint64_t median[PrefetchChoices] = {};
    std::size_t fastest = PrefetchChoices;
    for (std::size_t i = 0; i < PrefetchChoices; ++i) {
        if (IsDropped(trials, i)) {
            continue;
        }
        if (trials.trials[i] < TrialRounds && !oneLeft) {
            return;
        }
        median[i] = MedianCost(trials.costs[i], trials.trials[i]);
        fastest = fastest == PrefetchChoices || median[i] < median[fastest] ? i : fastest;
    }
    if (!IsDropped(trials, 0) && median[fastest] > median[0] - median[0] / LeadOverFirst) {
        fastest = 0;
    }
    trials.chosen = PrefetchChoiceOrder[fastest];
    trials.measured = true;
}

// The next choice after `index` that is still in the trials.
std::uint8_t NextInTrials(const PrefetchTrials& trials, std::size_t index) {
    std::size_t next = (index + 1) % PrefetchChoices;
    while (IsDropped(trials, next)) {
        next = (next + 1) % PrefetchChoices;
    }
    return static_cast<std::uint8_t>(next);
}

} // namespace

namespace PrefetchMeasure {

void RecordChunk(ScanLoop loop, Prefetch prefetch, std::size_t bytes, std::uint64_t cycles) {
    PrefetchTrials& trials = PrefetchMeasurements.loops[loop == ScanLoop::OnePattern ? 0 : 1];
    if (trials.measured || prefetch == Prefetch::Measured) {
        return;
    }
    const std::size_t index = IndexOf(prefetch);
    if (bytes >= LeastTrialBytes && trials.trials[index] < TrialRounds) {
        trials.costs[index][trials.trials[index]++] = Cost(bytes, cycles);
    }
    DropFarBehind(trials);
    trials.next = NextInTrials(trials, index);
    DecideWhenDone(trials);
}

std::uint64_t Cycles() {
    return __rdtsc();
}

} // namespace PrefetchMeasure
