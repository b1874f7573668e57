#include "probes/prefetch_measure.h"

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

// The lower of the two middle costs of a choice's rounds. Not the fastest round: on a Zen 3 guest
// the fastest chunk ranked one per page first in 5 of 12 fresh measurements of code, where whole
// passes put it last (10 to 20 % behind none); a round can be fast by chance (a quiet moment of the
// other tenants), and the middle of twelve is what most of the search then meets.
std::uint64_t MedianCost(const std::uint64_t (&costs)[TrialRounds]) {
    std::uint64_t sorted[TrialRounds];
    for (std::size_t i = 0; i < TrialRounds; ++i) {
        std::size_t at = i;
        for (; at > 0 && sorted[at - 1] > costs[i]; --at) {
            sorted[at] = sorted[at - 1];
        }
        sorted[at] = costs[i];
    }
    return sorted[(TrialRounds - 1) / 2];
}

// A choice other than the first (PerLine) is taken only where it was faster by more than a
// twentieth. On a shared machine there are whole stretches in which memory comes at the speed
// left over by others, every choice reads alike, and one a little ahead by chance would be kept
// for good, 10 to 20 % behind once the machine is quiet again (seen on a Zen 5 guest). Per line
// was the fastest, or within a few percent of it, for every loop on every processor measured but
// one, where another choice won by far more (one pattern on Zen 4: per page, by about 40 %).
constexpr std::uint64_t LeadOverFirst = 20;

// Once every choice has had its rounds, the fastest by its median is kept (the earlier of equals),
// with the first kept unless another leads it by more than LeadOverFirst's share.
void DecideWhenDone(PrefetchTrials& trials) {
    std::uint64_t median[PrefetchChoices];
    std::size_t fastest = 0;
    for (std::size_t i = 0; i < PrefetchChoices; ++i) {
        if (trials.trials[i] < TrialRounds) {
            return;
        }
        median[i] = MedianCost(trials.costs[i]);
        fastest = median[i] < median[fastest] ? i : fastest;
    }
    const std::uint64_t first = median[0];
    if (median[fastest] > first - first / LeadOverFirst) {
        fastest = 0;
    }
    trials.chosen = PrefetchChoiceOrder[fastest];
    trials.measured = true;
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
    trials.next = static_cast<std::uint8_t>((index + 1) % PrefetchChoices);
    DecideWhenDone(trials);
}

std::uint64_t Cycles() {
    return __rdtsc();
}

} // namespace PrefetchMeasure
