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

// Cycles per 1024 bytes, times 256 so that the smallest of them still differ: never 0, which
// stands for no trial.
std::uint64_t Cost(std::size_t bytes, std::uint64_t cycles) {
    const std::uint64_t kibibytes = bytes >> 10;
    const std::uint64_t scaled = cycles > (UINT64_MAX >> 8) ? UINT64_MAX : cycles << 8;
    const std::uint64_t cost = scaled / kibibytes;
    return cost == 0 ? 1 : cost;
}

// A choice other than the first (PerLine) is taken only where it was faster by more than a
// twentieth. On a shared machine there are whole stretches in which memory comes at the speed
// left over by others, every choice reads alike, and one a little ahead by chance would be kept
// for good, 10 to 20 % behind once the machine is quiet again (seen on a Zen 5 guest). Per line
// was the fastest, or within a few percent of it, for every loop on every processor measured but
// one, where another choice won by far more (one pattern on Zen 4: per page, by about 40 %).
constexpr std::uint64_t LeadOverFirst = 20;

// Once every choice has had its rounds, the fastest is kept (the earlier of equals), with the
// first kept unless another leads it by more than LeadOverFirst's share.
void DecideWhenDone(PrefetchTrials& trials) {
    std::size_t fastest = 0;
    for (std::size_t i = 0; i < PrefetchChoices; ++i) {
        if (trials.trials[i] < TrialRounds) {
            return;
        }
        fastest = trials.fastest[i] < trials.fastest[fastest] ? i : fastest;
    }
    const std::uint64_t first = trials.fastest[0];
    if (trials.fastest[fastest] > first - first / LeadOverFirst) {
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
    if (bytes >= LeastTrialBytes) {
        const std::uint64_t cost = Cost(bytes, cycles);
        trials.fastest[index] =
            trials.fastest[index] == 0 || cost < trials.fastest[index] ? cost : trials.fastest[index];
        ++trials.trials[index];
    }
    trials.next = static_cast<std::uint8_t>((index + 1) % PrefetchChoices);
    DecideWhenDone(trials);
}

std::uint64_t Cycles() {
    return __rdtsc();
}

} // namespace PrefetchMeasure
