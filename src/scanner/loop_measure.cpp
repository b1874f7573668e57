#include "scanner/loop_measure.h"

#include <x86intrin.h>

LoopMeasureRecord LoopMeasurements;

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;
using PatternScanner::ScanTuning;

// The widest path's prefetches, then AVX2's where the widest is AVX-512 and `narrower` holds.
// Where the widest is AVX2, SSE2 is not worth trying: on a Zen 3 guest its one-pattern loop read
// code as fast as the AVX2 one and random bytes a tenth slower, and it has no filter (a pass of
// several patterns reads each chunk once per pattern), so its trials would cost and win nothing.
// AVX2 beside AVX-512 is: the same loops at half the width, which on a Zen 5 guest read code
// faster for one pattern.
LoopChoices ChoicesOf(ScanPath widest, bool narrower) {
    LoopChoices choices{};
    const auto add = [&choices](ScanPath path) {
        for (const Prefetch prefetch : PrefetchChoiceOrder) {
            choices.choice[choices.count++] = {path, prefetch};
        }
    };
    add(widest);
    if (narrower && widest == ScanPath::Avx512) {
        add(ScanPath::Avx2);
    }
    return choices;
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

bool IsDropped(const LoopTrials& trials, std::size_t choice) {
    return (trials.dropped >> choice & 1U) != 0;
}

void Drop(LoopTrials& trials, std::size_t choice) {
    trials.dropped = static_cast<std::uint8_t>(trials.dropped | 1U << choice);
}

// A choice other than the first (the widest path, per line) is taken only where it was faster by
// more than a twentieth. On a shared machine there are whole stretches in which memory comes at
// the speed left over by others, every choice reads alike, and one a little ahead by chance would
// be kept for good, 10 to 20 % behind once the machine is quiet again (seen on a Zen 5 guest). Per
// line was the fastest prefetch, or within a few percent of it, for every loop on every processor
// measured but one, where another won by far more (one pattern on Zen 4: per page, by about
// 40 %); where the narrower path wins, it wins by more than a twentieth (one pattern on the Zen 5
// guest: AVX2 chunks 10 to 12 % faster).
constexpr std::uint64_t LeadOverFirst = 20;

// A trial far behind costs what it is behind by, and the trials of the slower choices are most of
// what measuring costs the first search: on the Zen 5 guest, in the order the trials take them, a
// 256 KiB chunk of the AVX2 filter took about 2.8 times as long as one of the AVX-512 filter, so
// each such trial cost nearly two chunks more. The further behind a choice is, the fewer rounds
// tell it: half as slow again in two rounds, a quarter in four, an eighth in eight. A path far
// behind is told by one trial: where the first trial of a path other than the first took more than
// twice as long as the fastest first trial of the choices before it, the path leaves, its other
// prefetches untried (a prefetch changed a loop's speed by 1.8 times at most on any processor
// measured: the filter on Zen 2 and Zen 3, per page against per line). One chunk in 240 there took
// more than twice its choice's median (another tenant, an interrupt), so a path that is not far
// behind leaves by chance about once in 240 measurements; a prefetch, judged on two rounds at
// least, far less often.

// The first of the choices with its path.
bool IsFirstOfItsPath(const LoopChoices& choices, std::size_t choice) {
    for (std::size_t i = 0; i < choice; ++i) {
        if (choices.choice[i].path == choices.choice[choice].path) {
            return false;
        }
    }
    return true;
}

// At the first trial of a path: the path leaves where the trial took more than twice the fastest
// first trial of the other choices.
void DropPathAtFirstTrial(LoopTrials& trials, const LoopChoices& choices, std::size_t choice) {
    if (!IsFirstOfItsPath(choices, choice)) {
        return;
    }
    std::uint64_t fastest = UINT64_MAX;
    for (std::size_t i = 0; i < choices.count; ++i) {
        if (i != choice && trials.trials[i] > 0 && trials.costs[i][0] < fastest) {
            fastest = trials.costs[i][0];
        }
    }
    const std::uint64_t cost = trials.costs[choice][0];
    if (fastest == UINT64_MAX || cost <= fastest || cost - fastest <= fastest) {
        return;
    }
    for (std::size_t i = choice; i < choices.count; ++i) {
        if (choices.choice[i].path == choices.choice[choice].path) {
            Drop(trials, i);
        }
    }
}

// For each of DropRounds, once every choice still in the trials has had that many rounds: those
// behind the fastest by more than its share leave. Judged on the first rounds' costs alone, which
// never change once recorded, and against the fastest of those still in, which can only have
// slowed since, so asking again later drops nothing more.
void DropFarBehind(LoopTrials& trials, const LoopChoices& choices) {
    for (const std::size_t rounds : DropRounds) {
        std::uint64_t median[MostChoices] = {};
        std::uint64_t fastest = UINT64_MAX;
        for (std::size_t i = 0; i < choices.count; ++i) {
            if (IsDropped(trials, i)) {
                continue;
            }
            if (trials.trials[i] < rounds) {
                return;
            }
            median[i] = MedianCost(trials.costs[i], rounds);
            fastest = median[i] < fastest ? median[i] : fastest;
        }
        for (std::size_t i = 0; i < choices.count; ++i) {
            if (!IsDropped(trials, i) && median[i] - fastest > fastest / rounds) {
                Drop(trials, i);
            }
        }
    }
}

// Once every choice still in the trials has had its rounds, or one alone is left, the fastest by
// its median is kept (the earlier of equals), with the first kept unless another leads it by more
// than LeadOverFirst's share.
void DecideWhenDone(LoopTrials& trials, const LoopChoices& choices) {
    std::size_t left = 0;
    for (std::size_t i = 0; i < choices.count; ++i) {
        if (!IsDropped(trials, i)) {
            ++left;
        }
    }
    std::uint64_t median[MostChoices] = {};
    std::size_t fastest = choices.count;
    for (std::size_t i = 0; i < choices.count; ++i) {
        if (IsDropped(trials, i)) {
            continue;
        }
        if (trials.trials[i] == 0 || (trials.trials[i] < TrialRounds && left > 1)) {
            return;
        }
        median[i] = MedianCost(trials.costs[i], trials.trials[i]);
        fastest = fastest == choices.count || median[i] < median[fastest] ? i : fastest;
    }
    if (fastest == choices.count) {
        return;
    }
    if (!IsDropped(trials, 0) && median[fastest] > median[0] - median[0] / LeadOverFirst) {
        fastest = 0;
    }
    trials.chosen = choices.choice[fastest];
    trials.measured = true;
}

// The next choice after `index` that is still in the trials.
std::uint8_t NextInTrials(const LoopTrials& trials, const LoopChoices& choices, std::size_t index) {
    std::size_t next = (index + 1) % choices.count;
    while (IsDropped(trials, next) && next != index) {
        next = (next + 1) % choices.count;
    }
    return static_cast<std::uint8_t>(next);
}

bool SameTuning(ScanTuning a, ScanTuning b) {
    return a.path == b.path && a.prefetch == b.prefetch;
}

} // namespace

namespace LoopMeasure {

const LoopChoices& TrialChoices() {
    static const LoopChoices all = ChoicesOf(PatternScanner::WidestScanPath(), true);
    static const LoopChoices widest = ChoicesOf(PatternScanner::WidestScanPath(), false);
    return LoopMeasurements.widestPathOnly ? widest : all;
}

void RecordTrial(LoopTrials& trials, const LoopChoices& choices, std::size_t choice, std::size_t bytes,
                 std::uint64_t cycles) {
    if (trials.measured || choice >= choices.count || IsDropped(trials, choice)) {
        return;
    }
    if (bytes >= LeastTrialBytes && trials.trials[choice] < TrialRounds) {
        trials.costs[choice][trials.trials[choice]++] = Cost(bytes, cycles);
        if (trials.trials[choice] == 1) {
            DropPathAtFirstTrial(trials, choices, choice);
        }
    }
    DropFarBehind(trials, choices);
    trials.next = NextInTrials(trials, choices, choice);
    DecideWhenDone(trials, choices);
}

ScanTuning NextTrial(ScanLoop loop) {
    return TrialChoices().choice[TrialsOf(loop).next];
}

void RecordChunk(ScanLoop loop, ScanTuning tuning, std::size_t bytes, std::uint64_t cycles) {
    const LoopChoices& choices = TrialChoices();
    for (std::size_t i = 0; i < choices.count; ++i) {
        if (SameTuning(choices.choice[i], tuning)) {
            RecordTrial(TrialsOf(loop), choices, i, bytes, cycles);
            return;
        }
    }
}

std::uint64_t Cycles() {
    return __rdtsc();
}

} // namespace LoopMeasure
