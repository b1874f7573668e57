// The scanner's choice of prefetch, measured by the scanner itself on the processor it runs on,
// once for the one-pattern loop and once for the filter of several: no rule by vendor and
// family is right for both loops on every processor, and a processor not known yet gets a
// choice measured on it instead of a guess.
//
// A search of the host image runs its first chunks under each of the three choices in turn,
// each chunk a whole part of the search; once every choice has had TrialRounds chunks of at
// least LeastTrialBytes, the one whose median chunk was fastest (in processor cycles per byte) is
// kept for the rest of that search and every later one, PerLine unless another led it by more
// than a twentieth (prefetch_measure.cpp says why). A choice far behind another after its first
// EarlyRounds leaves the trials then, so that the trials cost less. The answers are the same
// whatever the choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "scanner/pattern_scanner.h"

enum class ScanLoop {
    OnePattern,      // a pass with one pattern open
    SeveralPatterns, // with more than one
};

// The choices, in the order the trials take them.
inline constexpr PatternScanner::Prefetch PrefetchChoiceOrder[] = {
    PatternScanner::Prefetch::PerLine, PatternScanner::Prefetch::PerPage, PatternScanner::Prefetch::None};
inline constexpr std::size_t PrefetchChoices = std::size(PrefetchChoiceOrder);
// On a shared machine the time of one chunk moves by a third from one chunk to the next, more
// than the choices differ (10 to 20 % over a whole pass), so each choice gets many rounds: on a
// Zen 5 guest, twelve rounds each kept the choice that the whole pass favoured in 10 of 12 fresh
// runs (the other two passes were as fast under either), three rounds in 4 of 12. The trials
// are 9 MiB of a search of 100 MiB and more, about 1 % slower than the best choice throughout.
inline constexpr std::size_t TrialRounds = 12;
inline constexpr std::size_t LeastTrialBytes = std::size_t{128} << 10;
// After this many rounds of every choice, one whose median is behind the fastest's by more than
// a quarter takes no more trials (prefetch_measure.cpp says why).
inline constexpr std::size_t EarlyRounds = 4;

// What has been measured for one loop. All 0 at load: nothing measured, the first trial PerLine.
struct PrefetchTrials {
    // Cycles per 1024 bytes of each trial so far, times 256, in the order they ran.
    std::uint64_t costs[PrefetchChoices][TrialRounds];
    std::uint8_t trials[PrefetchChoices];
    std::uint8_t next;    // the choice the next trial takes, below PrefetchChoices
    std::uint8_t dropped; // bit i: choice i left the trials after EarlyRounds, far behind
    bool measured;
    PatternScanner::Prefetch chosen; // once measured
};

struct PrefetchMeasureRecord {
    PrefetchTrials loops[2]; // by ScanLoop
};

extern PrefetchMeasureRecord PrefetchMeasurements;

namespace PrefetchMeasure {

// Asked at every chunk of a search, so kept where the compiler can see them.
inline const PrefetchTrials& TrialsOf(ScanLoop loop) {
    return PrefetchMeasurements.loops[loop == ScanLoop::OnePattern ? 0 : 1];
}

inline bool IsMeasured(ScanLoop loop) {
    return TrialsOf(loop).measured;
}

// The prefetch for the next chunk through the loop: the measured one, or while it is not
// measured yet, the next trial's.
inline PatternScanner::Prefetch ChunkChoice(ScanLoop loop) {
    const PrefetchTrials& trials = TrialsOf(loop);
    return trials.measured ? trials.chosen : PrefetchChoiceOrder[trials.next];
}

// A chunk that ran under `prefetch` (one of the three), read `bytes` and took `cycles`. A trial
// while the loop is not measured yet, counted when it read at least LeastTrialBytes; the next
// trial then takes the next choice still in the trials. Nothing once the loop is measured.
void RecordChunk(ScanLoop loop, PatternScanner::Prefetch prefetch, std::size_t bytes, std::uint64_t cycles);
// The measured prefetch, or PerLine while the loop is not measured yet: of the choices, the one
// measured fastest where figures exist for both loops.
inline PatternScanner::Prefetch Chosen(ScanLoop loop) {
    const PrefetchTrials& trials = TrialsOf(loop);
    return trials.measured ? trials.chosen : PatternScanner::Prefetch::PerLine;
}
// The processor's time-stamp counter, which counts at a constant rate on every processor with
// AVX2 and most before it.
std::uint64_t Cycles();

} // namespace PrefetchMeasure
