// The AVX2 path: the one-pattern loop on 32-byte vectors, and the filter that reads for several
// patterns at once. This file alone is compiled for AVX2 (src/scanner/CMakeLists.txt), and is
// entered only where the processor runs it; it defines nothing another file could share.
#include <immintrin.h>

#include "scanner/filter_candidates.h"
#include "scanner/one_pattern_loop.h"
#include "scanner/scan_loops.h"

namespace {

struct Avx2Vector {
    using Type = __m256i;
    static constexpr std::size_t Width = 32;

    [[gnu::always_inline]] static Type Load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    [[gnu::always_inline]] static Type Broadcast(std::uint8_t value) {
        return _mm256_set1_epi8(static_cast<char>(value));
    }
    [[gnu::always_inline]] static Type Equal(Type a, Type b) { return _mm256_cmpeq_epi8(a, b); }
    [[gnu::always_inline]] static Type And(Type a, Type b) { return _mm256_and_si256(a, b); }
    [[gnu::always_inline]] static Type Or(Type a, Type b) { return _mm256_or_si256(a, b); }
    // (A mask and a test keep a core reading memory faster than a vptest.)
    [[gnu::always_inline]] static bool Any(Type v) { return _mm256_movemask_epi8(v) != 0; }
    [[gnu::always_inline]] static std::uint32_t Bits(Type v) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    }
    static const std::uint8_t* FindNarrower(const ScanRange& range, const PassPattern& pattern,
                                            Prefetch prefetch) {
        return ScanLoops::FindSse2(range, pattern, prefetch);
    }
};

// ---- The filter of several patterns ---------------------------------------------------------
//
// At each position q it reads the byte at q and the one the pass's filter distance further, and
// looks each up, by its low and by its high four bits, in the pass's tables (one byte shuffle
// per look-up): a bit that survives all four look-ups names a pattern that accepts both bytes
// there, so q less the pattern's filter offset is a start to verify. The cost of a position is
// the same for one pattern as for eight.

// The tables in both 128-bit lanes (the shuffle looks up within a lane), kept to the patterns
// still open, and the distance of the second byte.
struct Lookups {
    __m256i low0, high0, low1, high1;
    std::size_t distance;
};

[[gnu::always_inline]] inline __m256i LaneTable(const std::uint8_t (&table)[16], __m256i open) {
    return _mm256_and_si256(
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))), open);
}

[[gnu::always_inline]] inline Lookups LookupsOf(const ScanPass& pass) {
    const __m256i open = _mm256_set1_epi8(static_cast<char>(pass.open));
    const FilterTables& filter = pass.filter;
    return {LaneTable(filter.low[0], open), LaneTable(filter.high[0], open), LaneTable(filter.low[1], open),
            LaneTable(filter.high[1], open), filter.distance};
}

// The patterns that accept the byte in each of 32 places: the look-ups of its two halves.
[[gnu::always_inline]] inline __m256i Accepting(__m256i bytes, __m256i low, __m256i high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(bytes, nibble)),
                            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
}

// Whether a pattern's bit is set anywhere in the candidates (which are bit sets, not the 0xFF
// masks that Avx2Vector::Any reads).
[[gnu::always_inline]] inline bool AnyCandidate(__m256i candidates) {
    return _mm256_testz_si256(candidates, candidates) == 0;
}

// For each of the 32 positions from q, the open patterns that accept both of its bytes.
[[gnu::always_inline]] inline __m256i Candidates(const Lookups& lookups, const std::uint8_t* q) {
    return _mm256_and_si256(Accepting(Avx2Vector::Load(q), lookups.low0, lookups.high0),
                            Accepting(Avx2Vector::Load(q + lookups.distance), lookups.low1, lookups.high1));
}

// Verifies the candidates of the 32 positions from q, in `stream` of the filter's streams. Rare:
// it makes its own look-ups, so that the loop's stay in registers.
void VerifyCandidates(FilterRun& run, std::size_t stream, const std::uint8_t* q) {
    const __m256i candidates = Candidates(LookupsOf(*run.pass), q);
    std::uint8_t patterns[Avx2Vector::Width];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(patterns), candidates);
    const auto flagged = ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(candidates, _mm256_setzero_si256())));
    VerifyFlagged(run, stream, q, patterns, flagged);
}

constexpr std::size_t FilterStep = 2 * Avx2Vector::Width;

// For each of the 64 positions of a step from q, the open patterns that accept both bytes.
[[gnu::always_inline]] inline __m256i StepCandidates(const Lookups& lookups, const std::uint8_t* q) {
    return _mm256_or_si256(Candidates(lookups, q), Candidates(lookups, q + Avx2Vector::Width));
}

// Reads the Streams runs of `each` bytes of positions from q side by side, a step of each in
// turn (as the one-pattern loop does, one_pattern_loop.h), and makes the matches held for the streams
// above the lowest the pass's answers once all are read. False once every pattern has its answer.
template <Prefetch Mode>
bool FilterStreams(FilterRun& run, Lookups& lookups, const std::uint8_t* q, std::size_t each) {
    ScanPass& pass = *run.pass;
    for (std::size_t i = 0; i < each; i += FilterStep) {
        __m256i any = StepCandidates(lookups, q + i);
        PrefetchAhead<Mode, FilterStep>(q + i);
        for (std::size_t stream = 1; stream < Streams; ++stream) {
            PrefetchAhead<Mode, FilterStep>(q + stream * each + i);
            any = _mm256_or_si256(any, StepCandidates(lookups, q + stream * each + i));
        }
        if (!AnyCandidate(any)) {
            continue;
        }
        for (std::size_t stream = 0; stream < Streams; ++stream) {
            VerifyCandidates(run, stream, q + stream * each + i);
            VerifyCandidates(run, stream, q + stream * each + i + Avx2Vector::Width);
        }
        if (pass.open == 0) {
            return false;
        }
        lookups = LookupsOf(pass);
    }
    TakeHeldMatches(run);
    lookups = LookupsOf(pass);
    return pass.open != 0;
}

template <Prefetch Mode>
void FilterFindEach(const ScanRange& range, ScanPass& pass) {
    constexpr std::size_t Width = Avx2Vector::Width;
    const std::size_t distance = pass.filter.distance;
    // A vector of positions reads from q to q + distance + Width.
    if (Remaining(range.begin, range.end) < Width + distance) {
        ScanLoops::FindEachPortable(range, pass);
        return;
    }
    FilterRun run = StartFilterRun(range, pass);
    const std::uint8_t* const positionEnd = run.positionEnd;
    const std::uint8_t* const end = range.end;
    Lookups lookups = LookupsOf(pass);
    const std::uint8_t* q = range.begin;
    // The steps before the positions' end that read inside the range, a whole number of them
    // in each stream.
    const std::size_t readable = Remaining(q, end) >= FilterStep + distance
                                     ? (Remaining(q, end) - FilterStep - distance) / FilterStep + 1
                                     : 0;
    const std::size_t needed = (Remaining(q, positionEnd) + FilterStep - 1) / FilterStep;
    const std::size_t each = (readable < needed ? readable : needed) / Streams * FilterStep;
    if (each != 0) {
        if (!FilterStreams<Mode>(run, lookups, q, each)) {
            return;
        }
        q += Streams * each;
    }
    for (; q < positionEnd && Remaining(q, end) >= FilterStep + distance; q += FilterStep) {
        PrefetchAhead<Mode, FilterStep>(q);
        if (!AnyCandidate(StepCandidates(lookups, q))) {
            continue;
        }
        VerifyCandidates(run, 0, q);
        VerifyCandidates(run, 0, q + Width);
        if (pass.open == 0) {
            return;
        }
        lookups = LookupsOf(pass);
    }
    const auto single = [&](const std::uint8_t* at) __attribute__((always_inline)) {
        if (AnyCandidate(Candidates(lookups, at))) {
            VerifyCandidates(run, 0, at);
        }
    };
    for (; q < positionEnd && Remaining(q, end) >= Width + distance && pass.open != 0; q += Width) {
        single(q);
    }
    if (q < positionEnd && pass.open != 0) {
        // The last positions, in one vector that overlaps the one before and ends where the range does.
        single(end - (Width + distance));
        q = end - distance;
    }
    FinishPortably(run, q);
}

} // namespace

namespace ScanLoops {

const std::uint8_t* FindAvx2(const ScanRange& range, const PassPattern& pattern, Prefetch prefetch) {
    return WithPrefetch(
        prefetch, [&](auto mode) { return FoldFind<Avx2Vector, decltype(mode)::value>(range, pattern); });
}

void FindEachAvx2(const ScanRange& range, ScanPass& pass, Prefetch prefetch) {
    WithPrefetch(prefetch, [&](auto mode) { FilterFindEach<decltype(mode)::value>(range, pass); });
}

void LeaveAvx2() {
    _mm256_zeroupper();
}

} // namespace ScanLoops
