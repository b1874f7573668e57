// The AVX-512 path: the one-pattern loop and the filter of several patterns on 64-byte vectors.
// This file alone is compiled for AVX-512 with byte instructions and byte permutes
// (src/scanner/CMakeLists.txt), and is entered only where the processor runs them.
//
// Both loops load only whole aligned vectors: on a Zen 5 a loop whose 64-byte loads cross a line
// read memory at about 18 GB/s where its aligned twin reads at 48. The bytes a second place
// needs, a few bytes further on, are taken from the aligned vector and the next one by one byte
// permute (vpermt2b) instead. Both read a long range in Streams streams side by side, as the
// AVX2 loops do (one_pattern_loop.h), so that the hardware prefetchers follow four streams at once.
#include <immintrin.h>

#include "scanner/filter_candidates.h"
#include "scanner/one_pattern_loop.h"
#include "scanner/scan_loops.h"

namespace {

constexpr std::size_t Width = 64;
// Two aligned vectors per step.
constexpr std::size_t Step = 2 * Width;
// With loops this light, memory asked for one page ahead arrives late on a Zen 5; two pages
// ahead it is there (the filter read from memory at 0.94 times memchr one page ahead, 0.97 two).
constexpr std::uintptr_t WidePrefetchDistance = 2 * PageSize;

using Vector = __m512i;
// Every lane. (The unmasked forms of the permutes and the broadcast leave their unused source
// undefined, which this compiler's warnings take for a read of an uninitialized value.)
constexpr __mmask64 AllBytes = ~__mmask64{0};
constexpr __mmask16 AllDoublewords = 0xFFFF;

[[gnu::always_inline]] inline Vector LoadAligned(const std::uint8_t* p) {
    return _mm512_load_si512(p);
}

[[gnu::always_inline]] inline Vector LoadAnywhere(const std::uint8_t* p) {
    return _mm512_loadu_si512(p);
}

// The bytes from `shift` into the aligned vector `here` on, the rest taken from `next`.
[[gnu::always_inline]] inline Vector Shifted(Vector here, Vector next, Vector shift) {
    return _mm512_permutex2var_epi8(here, shift, next);
}

// The permute's indices for a shift of `bytes` (below Width).
Vector ShiftBy(std::size_t bytes) {
    alignas(64) std::uint8_t indices[Width];
    for (std::size_t i = 0; i < Width; ++i) {
        indices[i] = static_cast<std::uint8_t>(i + bytes);
    }
    return LoadAligned(indices);
}

const std::uint8_t* AlignedAfter(const std::uint8_t* p) {
    return p + (Width - reinterpret_cast<std::uintptr_t>(p) % Width);
}

// ---- One pattern --------------------------------------------------------------------------
//
// Both of the pattern's rarest fixed bytes at every start, one compare each (the second masked
// by the first), so that the loop stops only where both match: in code that is seldom, while
// the rarest byte alone stops a fifth of the steps of 128 starts, and would stop more of these.

struct PairStep {
    Vector firstByte;
    Vector secondByte;
    Vector shift; // from the first place to the second
};

// The starts from s of a vector whose first place is `here` (the second place in `second`)
// at which both places hold their bytes.
[[gnu::always_inline]] inline std::uint64_t BothMatch(const PairStep& step, Vector here, Vector second) {
    return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(here, step.firstByte), second, step.secondByte);
}

// The first step of two aligned vectors from q on, before qEnd, for which `stops(vector, next,
// after)` flags something (the step's two vectors and the one after them; a mask, nonzero to
// stop), or where the steps end (qEnd or a little past it). Each loop runs it in a routine of its
// own with no call inside, so that its vectors stay in registers: a call on the rare path would
// have them kept in memory throughout (the filter then read at 20 GB/s instead of 40).
template <Prefetch Mode, class Stops>
[[gnu::always_inline]] inline const std::uint8_t* StepUntil(const std::uint8_t* q, const std::uint8_t* qEnd,
                                                            Stops stops) {
    if (q >= qEnd) {
        return q;
    }
    Vector vector = LoadAligned(q);
    for (; q < qEnd; q += Step) {
        PrefetchAhead<Mode, Step, WidePrefetchDistance>(q);
        const Vector next = LoadAligned(q + Width);
        const Vector after = LoadAligned(q + Step);
        if (stops(vector, next, after) != 0) {
            return q;
        }
        vector = after;
    }
    return q;
}

// StepUntil over the Streams runs of `each` bytes of steps from q (each a whole number of steps),
// read side by side, a step of each in turn (as the AVX2 loops do, one_pattern_loop.h): the first
// offset from `from` on at which the step of some run flags something, or `each`.
template <Prefetch Mode, class Stops>
[[gnu::always_inline]] inline std::size_t StreamsUntil(const std::uint8_t* q, std::size_t each,
                                                       std::size_t from, Stops stops) {
    Vector vectors[Streams];
#pragma GCC unroll 4
    for (std::size_t run = 0; run < Streams; ++run) {
        vectors[run] = LoadAligned(q + run * each + from);
    }
    for (std::size_t i = from; i < each; i += Step) {
        std::uint64_t flagged = 0;
#pragma GCC unroll 4
        for (std::size_t run = 0; run < Streams; ++run) {
            const std::uint8_t* const p = q + run * each + i;
            PrefetchAhead<Mode, Step, WidePrefetchDistance>(p);
            const Vector next = LoadAligned(p + Width);
            const Vector after = LoadAligned(p + Step);
            flagged |= stops(vectors[run], next, after);
            vectors[run] = after;
        }
        if (flagged != 0) {
            return i;
        }
    }
    return each;
}

// Where the one-pattern loop stops (a step of whose starts some has both bytes), as a mask.
[[gnu::always_inline]] inline std::uint64_t PairStops(const PairStep& step, Vector vector, Vector next,
                                                      Vector after) {
    return BothMatch(step, vector, Shifted(vector, next, step.shift)) |
           BothMatch(step, next, Shifted(next, after, step.shift));
}

// The first step from `here` on at which some start has both bytes (StepUntil).
template <Prefetch Mode>
[[gnu::noinline]] const std::uint8_t* PairSteps(const PairStep& step, const std::uint8_t* here,
                                                const std::uint8_t* hereEnd) {
    const PairStep kept = step;
    return StepUntil<Mode>(here, hereEnd, [kept](Vector vector, Vector next, Vector after) {
        return PairStops(kept, vector, next, after);
    });
}

// The first offset from `from` on at which a step of the Streams runs from `here` has a start
// with both bytes (StreamsUntil).
template <Prefetch Mode>
[[gnu::noinline]] std::size_t PairStreamSteps(const PairStep& step, const std::uint8_t* here,
                                              std::size_t each, std::size_t from) {
    const PairStep kept = step;
    return StreamsUntil<Mode>(here, each, from, [kept](Vector vector, Vector next, Vector after) {
        return PairStops(kept, vector, next, after);
    });
}

// One search of a range for one pattern: its compares, where its first place lies in a start, and
// where its starts end.
struct PairSearch {
    PairStep step;
    std::size_t first;
    std::size_t gap; // from the first place to the second
    const std::uint8_t* startEnd;
    const PassPattern* pattern;
};

// The lowest start of the pattern among the 64 from s, read anywhere, or null.
const std::uint8_t* PairVectorMatch(const PairSearch& search, const std::uint8_t* s) {
    const std::uint64_t flags =
        BothMatch(search.step, LoadAnywhere(s + search.first), LoadAnywhere(s + search.first + search.gap));
    return FirstMatch(s, flags, search.startEnd, *search.pattern);
}

// The lowest start of the pattern in a step whose first place is at `here`, or null.
const std::uint8_t* PairStepMatch(const PairSearch& search, const std::uint8_t* here) {
    const std::uint8_t* const s = here - search.first;
    const std::uint8_t* const hit = PairVectorMatch(search, s);
    return hit != nullptr ? hit : PairVectorMatch(search, s + Width);
}

// The lowest start of the pattern in the steps whose first place lies in [here, hereEnd), or
// null; `here` is left where the steps ended (hereEnd or a little past it) when there is none.
template <Prefetch Mode>
const std::uint8_t* PairStepsMatch(const PairSearch& search, const std::uint8_t*& here,
                                   const std::uint8_t* hereEnd) {
    while ((here = PairSteps<Mode>(search.step, here, hereEnd)) < hereEnd) {
        if (const std::uint8_t* hit = PairStepMatch(search, here)) {
            return hit;
        }
        here += Step;
    }
    return nullptr;
}

// The lowest start of the pattern in the Streams runs of `each` bytes of steps from `here`, or
// null. A match in one run is the answer once the runs below it have none in what they have
// left.
template <Prefetch Mode>
const std::uint8_t* PairStreamsMatch(const PairSearch& search, const std::uint8_t* here, std::size_t each) {
    for (std::size_t i = 0; (i = PairStreamSteps<Mode>(search.step, here, each, i)) < each; i += Step) {
        for (std::size_t run = 0; run < Streams; ++run) {
            const std::uint8_t* const hit = PairStepMatch(search, here + run * each + i);
            if (hit == nullptr) {
                continue;
            }
            for (std::size_t below = 0; below < run; ++below) {
                const std::uint8_t* from = here + below * each + i + Step;
                if (const std::uint8_t* lower =
                        PairStepsMatch<Mode>(search, from, here + (below + 1) * each)) {
                    return lower;
                }
            }
            return hit;
        }
    }
    return nullptr;
}

template <Prefetch Mode>
const std::uint8_t* PairFind(const ScanRange& range, const PassPattern& pattern) {
    const PatternPlan& plan = *pattern.plan;
    const std::size_t first = plan.anchor < plan.partner ? plan.anchor : plan.partner;
    const std::size_t gap = (plan.anchor < plan.partner ? plan.partner : plan.anchor) - first;
    const std::uint8_t* const begin = range.begin;
    const std::uint8_t* const end = range.end;
    // The first vector of starts is read anywhere; a step reads its two vectors and the next.
    if (gap >= Width || Remaining(begin, end) < first + gap + Width + Step + Width) {
        return ScanLoops::FindAvx2(range, pattern, Mode);
    }
    const PairSearch search{{_mm512_set1_epi8(static_cast<char>(pattern.pattern->bytes[first])),
                             _mm512_set1_epi8(static_cast<char>(pattern.pattern->bytes[first + gap])),
                             ShiftBy(gap)},
                            first,
                            gap,
                            StartEnd(range, plan.length),
                            &pattern};
    if (const std::uint8_t* hit = PairVectorMatch(search, begin)) {
        return hit;
    }
    // From here on the first place's vectors are aligned. The steps end where their starts do,
    // or where their reads would run past the range; in Streams streams while each has a whole
    // step.
    const std::uint8_t* here = AlignedAfter(begin + first);
    const std::uint8_t* const hereEnd = search.startEnd + first < end - (Step + Width - 1)
                                            ? search.startEnd + first
                                            : end - (Step + Width - 1);
    if (here < hereEnd) {
        const std::size_t each = Remaining(here, hereEnd) / Step / Streams * Step;
        if (each != 0) {
            if (const std::uint8_t* hit = PairStreamsMatch<Mode>(search, here, each)) {
                return hit;
            }
            here += Streams * each;
        }
    }
    if (const std::uint8_t* hit = PairStepsMatch<Mode>(search, here, hereEnd)) {
        return hit;
    }
    const std::uint8_t* const s = here - first;
    // The last starts, fewer than three vectors of them.
    return s < search.startEnd ? ScanLoops::FindAvx2({s, range.startLimit, end}, pattern, Mode) : nullptr;
}

// ---- The filter of several patterns --------------------------------------------------------
//
// The filter of the AVX2 path (scan_avx2.cpp) on 64 positions at a time: at each position q the
// byte there and the one the pass's filter distance further, each looked up by its low and its
// high four bits in tables of one bit per pattern. The byte permute (vpermb) looks up by the low
// six bits of its index, so with each 16-entry table repeated four times the bits above a
// nibble pick the same entry, and no mask is needed before a look-up.

struct Tables {
    Vector low0, high0, low1, high1; // kept to the patterns still open
    Vector shift;                    // by the filter distance
};

[[gnu::always_inline]] inline Vector RepeatedTable(const std::uint8_t (&table)[16], Vector open) {
    return _mm512_and_si512(_mm512_maskz_broadcast_i32x4(
                                AllDoublewords, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table))),
                            open);
}

Tables TablesOf(const ScanPass& pass) {
    const Vector open = _mm512_set1_epi8(static_cast<char>(pass.open));
    const FilterTables& filter = pass.filter;
    return {RepeatedTable(filter.low[0], open), RepeatedTable(filter.high[0], open),
            RepeatedTable(filter.low[1], open), RepeatedTable(filter.high[1], open),
            ShiftBy(filter.distance)};
}

// The patterns that accept the byte of each place: both of its halves' look-ups. A 16-bit shift
// brings each byte's high half down to its low four bits; the bits it brings in above them, two
// of which the permute reads, only pick another copy of the same entry.
[[gnu::always_inline]] inline Vector Accepting(Vector bytes, Vector low, Vector high) {
    return _mm512_and_si512(_mm512_maskz_permutexvar_epi8(AllBytes, bytes, low),
                            _mm512_maskz_permutexvar_epi8(AllBytes, _mm512_srli_epi16(bytes, 4), high));
}

// For the 64 positions of `here`, the open patterns that accept both of their places, the
// second place's bytes being `second`.
[[gnu::always_inline]] inline Vector Candidates(const Tables& tables, Vector here, Vector second) {
    return _mm512_and_si512(Accepting(here, tables.low0, tables.high0),
                            Accepting(second, tables.low1, tables.high1));
}

void Verify(FilterRun& run, std::size_t stream, const std::uint8_t* q, Vector candidates) {
    alignas(64) std::uint8_t patterns[Width];
    _mm512_store_si512(patterns, candidates);
    VerifyFlagged(run, stream, q, patterns, _mm512_test_epi8_mask(candidates, candidates));
}

// The 64 positions from q, read anywhere, in `stream` of the filter's streams (0: the lowest, or
// the only one).
void VerifyAnywhere(FilterRun& run, const Tables& tables, std::size_t stream, const std::uint8_t* q) {
    const Vector candidates =
        Candidates(tables, LoadAnywhere(q), LoadAnywhere(q + run.pass->filter.distance));
    if (_mm512_test_epi8_mask(candidates, candidates) != 0) {
        Verify(run, stream, q, candidates);
    }
}

// Where the filter stops (a step with candidates), as a mask.
[[gnu::always_inline]] inline std::uint64_t FilterStops(const Tables& tables, Vector vector, Vector next,
                                                        Vector after) {
    const Vector any = _mm512_or_si512(Candidates(tables, vector, Shifted(vector, next, tables.shift)),
                                       Candidates(tables, next, Shifted(next, after, tables.shift)));
    return _mm512_test_epi8_mask(any, any);
}

// The first step from q on at which some position has candidates (StepUntil).
template <Prefetch Mode>
[[gnu::noinline]] const std::uint8_t* FilterSteps(const Tables& tables, const std::uint8_t* q,
                                                  const std::uint8_t* qEnd) {
    const Tables kept = tables;
    return StepUntil<Mode>(q, qEnd, [&kept](Vector vector, Vector next, Vector after) {
        return FilterStops(kept, vector, next, after);
    });
}

// The first offset from `from` on at which a step of the Streams runs from q has candidates
// (StreamsUntil).
template <Prefetch Mode>
[[gnu::noinline]] std::size_t FilterStreamSteps(const Tables& tables, const std::uint8_t* q, std::size_t each,
                                                std::size_t from) {
    const Tables kept = tables;
    return StreamsUntil<Mode>(q, each, from, [&kept](Vector vector, Vector next, Vector after) {
        return FilterStops(kept, vector, next, after);
    });
}

// Reads the Streams runs of `each` bytes of positions from q side by side, and makes the matches
// held for the streams above the lowest the pass's answers once all are read. False once every
// pattern has its answer.
template <Prefetch Mode>
bool FilterStreams(FilterRun& run, Tables& tables, const std::uint8_t* q, std::size_t each) {
    ScanPass& pass = *run.pass;
    for (std::size_t i = 0; (i = FilterStreamSteps<Mode>(tables, q, each, i)) < each; i += Step) {
        for (std::size_t stream = 0; stream < Streams; ++stream) {
            VerifyAnywhere(run, tables, stream, q + stream * each + i);
            VerifyAnywhere(run, tables, stream, q + stream * each + i + Width);
        }
        if (pass.open == 0) {
            return false;
        }
        tables = TablesOf(pass);
    }
    TakeHeldMatches(run);
    tables = TablesOf(pass);
    return pass.open != 0;
}

template <Prefetch Mode>
void FilterFindEach(const ScanRange& range, ScanPass& pass) {
    const std::size_t distance = pass.filter.distance;
    const std::uint8_t* const end = range.end;
    // The first vector of positions is read anywhere; a step reads its two vectors and the next.
    if (Remaining(range.begin, end) < Width + Step + Width) {
        ScanLoops::FindEachAvx2(range, pass, Mode);
        return;
    }
    FilterRun run = StartFilterRun(range, pass);
    Tables tables = TablesOf(pass);
    VerifyAnywhere(run, tables, 0, range.begin);
    // From here on the vectors are aligned. The steps end where the positions do, or where
    // their reads would run past the range; in Streams streams while each has a whole step.
    const std::uint8_t* q = AlignedAfter(range.begin);
    const std::uint8_t* const qEnd =
        run.positionEnd < end - (Step + Width - 1) ? run.positionEnd : end - (Step + Width - 1);
    if (pass.open != 0 && q < qEnd) {
        // Without the patterns the first vector answered, which the streams need not stop for.
        tables = TablesOf(pass);
        const std::size_t each = Remaining(q, qEnd) / Step / Streams * Step;
        if (each != 0) {
            if (!FilterStreams<Mode>(run, tables, q, each)) {
                return;
            }
            q += Streams * each;
        }
    }
    while (pass.open != 0 && (q = FilterSteps<Mode>(tables, q, qEnd)) < qEnd) {
        VerifyAnywhere(run, tables, 0, q);
        VerifyAnywhere(run, tables, 0, q + Width);
        tables = TablesOf(pass);
        q += Step;
    }
    for (; q < run.positionEnd && Remaining(q, end) >= Width + distance && pass.open != 0; q += Width) {
        VerifyAnywhere(run, tables, 0, q);
    }
    if (q < run.positionEnd && pass.open != 0) {
        // The last positions, in one vector that overlaps the one before and ends where the range does.
        VerifyAnywhere(run, tables, 0, end - (Width + distance));
        q = end - distance;
    }
    FinishPortably(run, q);
}

} // namespace

namespace ScanLoops {

const std::uint8_t* FindAvx512(const ScanRange& range, const PassPattern& pattern, Prefetch prefetch) {
    return WithPrefetch(prefetch, [&](auto mode) { return PairFind<decltype(mode)::value>(range, pattern); });
}

void FindEachAvx512(const ScanRange& range, ScanPass& pass, Prefetch prefetch) {
    WithPrefetch(prefetch, [&](auto mode) { FilterFindEach<decltype(mode)::value>(range, pass); });
}

} // namespace ScanLoops
