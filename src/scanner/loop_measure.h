// The scanner's choice of loop, measured by the scanner itself on the processor it runs on, once
// for the one-pattern loop and once for the filter of several: which path, and which prefetch.
// The widest path is not the fastest everywhere (on a Zen 5 guest the AVX2 one-pattern loop read
// code 6 to 7 % faster than the AVX-512 one, whose filter read it 1.6 times as fast as the AVX2
// filter); no rule by vendor and family is right for both loops on every processor, and a
// processor not known yet gets a choice measured on it instead of a guess.
//
// The choices are each path worth trying with each prefetch (TrialChoices). A search of the host
// image runs its first chunks under each choice in turn, each chunk a whole part of the search,
// a round being one chunk of each choice still in the trials; a choice far behind leaves them
// early (DropRounds). Once every choice left has had TrialRounds chunks of at least
// LeastTrialBytes, or one alone is left, the one whose median chunk was fastest (in processor
// cycles per byte) is kept for the rest of that search and every later one: the first choice
// unless another led it by more than a twentieth (loop_measure.cpp says why). The answers are
// the same whatever the choice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/pattern_scanner.h"

enum class ScanLoop {
    OnePattern,      // a pass with one pattern open
    SeveralPatterns, // with more than one
};

// The prefetches of a path, in the order the trials take them.
inline constexpr PatternScanner::Prefetch PrefetchChoiceOrder[] = {
    PatternScanner::Prefetch::PerLine, PatternScanner::Prefetch::PerPage, PatternScanner::Prefetch::None};
// Two paths at most are worth trying (loop_measure.cpp says which), each with the three prefetches.
inline constexpr std::size_t MostChoices = 6;

// The loops a measurement chooses between, in the order of its rounds: each path's prefetches in
// PrefetchChoiceOrder, the widest path first, so that the first choice is the widest path with a
// request per line.
struct LoopChoices {
    PatternScanner::ScanTuning choice[MostChoices];
    std::size_t count;
};

// On a shared machine the time of one chunk moves by a third from one chunk to the next, more
// than the choices differ (10 to 20 % over a whole pass), so each choice gets many rounds: on a
// Zen 5 guest, twelve rounds each kept the prefetch that the whole pass favoured in 10 of 12
// fresh runs (the other two passes were as fast under either), three rounds in 4 of 12.
inline constexpr std::size_t TrialRounds = 12;
inline constexpr std::size_t LeastTrialBytes = std::size_t{128} << 10;
// After n rounds of every choice still in the trials, a choice whose median is behind the
// fastest's by more than 1/n takes no more trials: the further behind, the sooner it leaves. And
// a path other than the first leaves at its first trial where that took more than twice as long
// as the fastest first trial before it, its other prefetches untried (loop_measure.cpp says why).
inline constexpr std::size_t DropRounds[] = {2, 4, 8};

// What has been measured for one loop. All 0 at load: nothing measured, the first trial the
// first choice.
struct LoopTrials {
    // Cycles per 1024 bytes of each trial so far, times 256, in the order they ran.
    std::uint64_t costs[MostChoices][TrialRounds];
    std::uint8_t trials[MostChoices];
    std::uint8_t next;    // the choice the next trial takes, below the choices' count
    std::uint8_t dropped; // bit i: choice i left the trials, far behind
    bool measured;
    PatternScanner::ScanTuning chosen; // once measured
};

struct LoopMeasureRecord {
    LoopTrials loops[2]; // by ScanLoop
    // The benchmark's seam (test_seams.h): the trials take the widest path's prefetches alone, so
    // that measuring with and without the narrower path can be set side by side.
    bool widestPathOnly;
};

extern LoopMeasureRecord LoopMeasurements;

namespace LoopMeasure {

// The choices on this processor: the widest path it runs, and where that is AVX-512, AVX2 too;
// each with the three prefetches.
const LoopChoices& TrialChoices();

// Of a measurement over `choices`: a trial of choices.choice[choice] that read `bytes` and took
// `cycles`, counted when it read at least LeastTrialBytes, dropping the choices that it shows to
// be far behind; the next trial then takes the next choice still in the trials, and once the
// trials are done the choice is made. Nothing once measured, nor for a choice out of the trials
// or past the choices' count.
void RecordTrial(LoopTrials& trials, const LoopChoices& choices, std::size_t choice, std::size_t bytes,
                 std::uint64_t cycles);

// Asked at every chunk of a search, so kept where the compiler can see them.
inline LoopTrials& TrialsOf(ScanLoop loop) {
    return LoopMeasurements.loops[loop == ScanLoop::OnePattern ? 0 : 1];
}

inline bool IsMeasured(ScanLoop loop) {
    return TrialsOf(loop).measured;
}

// The loop for the next chunk through the loop kind: the measured one, or while it is not
// measured yet, the next trial's.
PatternScanner::ScanTuning NextTrial(ScanLoop loop);
inline PatternScanner::ScanTuning ChunkChoice(ScanLoop loop) {
    const LoopTrials& trials = TrialsOf(loop);
    return trials.measured ? trials.chosen : NextTrial(loop);
}

// A chunk that ran through `tuning` (a path and one of the three prefetches) read `bytes` and
// took `cycles`: RecordTrial for this processor's choices while the loop is not measured yet.
// A tuning that is none of the choices counts nothing.
void RecordChunk(ScanLoop loop, PatternScanner::ScanTuning tuning, std::size_t bytes, std::uint64_t cycles);

// The measured loop, or while it is not measured yet, the first choice (the widest path, per
// line).
inline PatternScanner::ScanTuning Chosen(ScanLoop loop) {
    const LoopTrials& trials = TrialsOf(loop);
    return trials.measured ? trials.chosen : TrialChoices().choice[0];
}

// Whether the tuning leaves both its path and its prefetch to the measurement: the scanner's own
// loop, which a search of the image measures while it is not known yet.
inline bool LeavesLoopToMeasurement(PatternScanner::ScanTuning tuning) {
    return tuning.path == PatternScanner::ScanPath::Measured &&
           tuning.prefetch == PatternScanner::Prefetch::Measured;
}

// The tuning, with what it leaves Measured taken from Chosen: a loop to run.
inline PatternScanner::ScanTuning WithMeasured(PatternScanner::ScanTuning tuning, ScanLoop loop) {
    if (tuning.path != PatternScanner::ScanPath::Measured &&
        tuning.prefetch != PatternScanner::Prefetch::Measured) {
        return tuning;
    }
    const PatternScanner::ScanTuning chosen = Chosen(loop);
    return {tuning.path == PatternScanner::ScanPath::Measured ? chosen.path : tuning.path,
            tuning.prefetch == PatternScanner::Prefetch::Measured ? chosen.prefetch : tuning.prefetch};
}

// The processor's time-stamp counter, which counts at a constant rate on every processor with
// AVX2 and most before it.
std::uint64_t Cycles();

} // namespace LoopMeasure
