// The one-pattern loop of the SSE2 and AVX2 paths, written once over the width of a vector, and
// what the AVX-512 loops share with it (the prefetch, the verification of flagged starts, the
// number of streams). Each
// instruction set's file (scan_sse2.cpp, scan_avx2.cpp) includes it with its own vector
// operations, a struct of static routines:
//   Type                      the vector
//   Width                     its bytes
//   Load(p)                   Width bytes from p, of any alignment
//   Broadcast(b)              b in every byte
//   Equal(a, b)               0xFF in each byte where a and b hold the same value, else 0
//   And(a, b), Or(a, b)
//   Any(v)                    whether a byte of v has its top bit set (of bytes 0xFF or 0)
//   Bits(v)                   bit j set where byte j of v has its top bit set
//   FindNarrower(range, pattern, prefetch)   the loop for a range too short for one vector
// Everything here has internal linkage, so that each of those files compiles its own copy for
// its own instruction set: one shared copy could be the AVX2 file's, which a processor without
// AVX2 cannot run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <type_traits>

#include "scanner/pattern_scanner.h"
#include "scanner/scan_pass.h"

namespace {

using PatternScanner::Prefetch;

// How far ahead of the loops memory is requested: a page ahead, so that the next page is on its
// way when the hardware prefetcher stops at the end of this one.
constexpr std::uintptr_t PrefetchDistance = 4096;
// The smallest unit whose protection can change on x86-64, and where the hardware prefetchers
// stop.
constexpr std::uintptr_t PageSize = 4096;

std::size_t Remaining(const std::uint8_t* p, const std::uint8_t* end) {
    return static_cast<std::size_t>(end - p);
}

// Asks for memory `Distance` ahead of a step of `Step` bytes at p. Computed as an integer: the
// address may lie past the span, where a pointer must not go. A prefetch never faults, whatever
// the address.
template <Prefetch Mode, std::size_t Step, std::uintptr_t Distance = PrefetchDistance>
[[gnu::always_inline]] inline void PrefetchAhead(const std::uint8_t* p) {
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(p) + Distance;
    if constexpr (Mode == Prefetch::PerLine) {
        for (std::size_t line = 0; line < Step; line += 64) {
            _mm_prefetch(reinterpret_cast<const char*>(ahead + line), _MM_HINT_T0);
        }
    } else if constexpr (Mode == Prefetch::PerPage) {
        // Exactly one step of every page begins within its first Step bytes.
        if (ahead % PageSize < Step) {
            _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        }
    }
}

// The lowest start flagged in a block (bit j for the start block + j) at which the pattern
// matches, or null; starts from startEnd on do not count.
const std::uint8_t* FirstMatch(const std::uint8_t* block, std::uint64_t flagged, const std::uint8_t* startEnd,
                               const PassPattern& pattern) {
    for (; flagged != 0; flagged &= flagged - 1) {
        const std::uint8_t* const at = block + __builtin_ctzll(flagged);
        if (at >= startEnd) {
            return nullptr;
        }
        if (MatchesAt(at, pattern)) {
            return at;
        }
    }
    return nullptr;
}

// The wide steps of a long range are read in this many streams at once: its run of steps cut
// in as many equal parts, read side by side, a step of each in turn. A core's hardware
// prefetchers follow each part as a stream of its own, so four streams keep about four times as
// many lines on their way from memory as one (one stream is held to what the instructions in
// flight reach ahead of it, and each step compares two bytes).
constexpr std::size_t Streams = 4;

// What the steps of one search share: where the starts are counted from and where they end,
// the pattern, and where the loop compares for Width starts from s (the anchor's bytes, aligned
// once the first vector is done, and the partner's) with what.
template <class Vector>
struct Fold {
    const std::uint8_t* begin;
    const std::uint8_t* startEnd;
    const PassPattern* pattern;
    const std::uint8_t* anchorAt; // begin + anchor
    std::ptrdiff_t partnerOffset; // from the anchor to the partner
    typename Vector::Type anchorByte;
    typename Vector::Type partnerByte;
};

// 0xFF for each of the Width starts from s whose anchor and partner hold the pattern's bytes.
template <class Vector>
[[gnu::always_inline]] inline typename Vector::Type Flags(const Fold<Vector>& fold, std::size_t s) {
    return Vector::And(Vector::Equal(Vector::Load(fold.anchorAt + s), fold.anchorByte),
                       Vector::Equal(Vector::Load(fold.anchorAt + s + fold.partnerOffset), fold.partnerByte));
}

// The lowest start of the pattern among the Width starts from s, or null.
template <class Vector>
[[gnu::always_inline]] inline const std::uint8_t* SingleMatch(const Fold<Vector>& fold, std::size_t s) {
    const std::uint32_t flagged = Vector::Bits(Flags(fold, s));
    return flagged == 0 ? nullptr : FirstMatch(fold.begin + s, flagged, fold.startEnd, *fold.pattern);
}

// Of the four vectors of starts of a step from s, those whose two compared bytes match, in one.
template <class Vector>
[[gnu::always_inline]] inline typename Vector::Type StepFlags(const Fold<Vector>& fold, std::size_t s) {
    constexpr std::size_t Width = Vector::Width;
    return Vector::Or(Vector::Or(Flags(fold, s), Flags(fold, s + Width)),
                      Vector::Or(Flags(fold, s + 2 * Width), Flags(fold, s + 3 * Width)));
}

// The lowest start of the pattern in the step from s, or null; rare, so its vectors are read
// again one at a time. Inline, so that the fold need not be kept in memory for it, where the
// loops would read it again at every step.
template <class Vector>
[[gnu::always_inline]] inline const std::uint8_t* StepMatch(const Fold<Vector>& fold, std::size_t s) {
    for (std::size_t block = s; block < s + 4 * Vector::Width; block += Vector::Width) {
        if (const std::uint8_t* hit = SingleMatch(fold, block)) {
            return hit;
        }
    }
    return nullptr;
}

// The lowest start of the pattern in the steps from `from` on that begin before `to`, one at a
// time, or null.
template <class Vector, Prefetch Mode>
[[gnu::always_inline]] inline const std::uint8_t* StepsMatch(const Fold<Vector>& fold, std::size_t from,
                                                             std::size_t to) {
    constexpr std::size_t Step = 4 * Vector::Width;
    for (std::size_t s = from; s < to; s += Step) {
        PrefetchAhead<Mode, Step>(fold.begin + s);
        if (Vector::Any(StepFlags(fold, s))) {
            if (const std::uint8_t* hit = StepMatch(fold, s)) {
                return hit;
            }
        }
    }
    return nullptr;
}

// The lowest start of the pattern in the Streams runs of `each` bytes of steps from s, or null:
// the runs read side by side, a step of each in turn. A match in one run is the answer once the
// runs below it have none in what they have left.
template <class Vector, Prefetch Mode>
const std::uint8_t* StreamsMatch(const Fold<Vector>& fold, std::size_t s, std::size_t each) {
    constexpr std::size_t Step = 4 * Vector::Width;
    for (std::size_t i = 0; i < each; i += Step) {
        typename Vector::Type any = StepFlags(fold, s + i);
        PrefetchAhead<Mode, Step>(fold.begin + s + i);
#pragma GCC unroll 4
        for (std::size_t run = 1; run < Streams; ++run) {
            PrefetchAhead<Mode, Step>(fold.begin + s + run * each + i);
            any = Vector::Or(any, StepFlags(fold, s + run * each + i));
        }
        if (!Vector::Any(any)) {
            continue;
        }
        for (std::size_t run = 0; run < Streams; ++run) {
            const std::uint8_t* hit = StepMatch(fold, s + run * each + i);
            for (std::size_t below = 0; hit != nullptr && below < run; ++below) {
                const std::size_t from = s + below * each;
                if (const std::uint8_t* lower =
                        StepsMatch<Vector, Mode>(fold, from + i + Step, from + each)) {
                    return lower;
                }
            }
            if (hit != nullptr) {
                return hit;
            }
        }
    }
    return nullptr;
}

// The lowest start of the pattern in the range, or null. Four vectors of starts per step, one
// aligned load per vector for the pattern's rarest fixed byte and one for the next rarest, the
// whole pattern verified only where both match; a long range in Streams streams.
template <class Vector, Prefetch Mode>
const std::uint8_t* FoldFind(const ScanRange& range, const PassPattern& pattern) {
    constexpr std::size_t Width = Vector::Width;
    constexpr std::size_t Step = 4 * Width;
    const PatternPlan& plan = *pattern.plan;
    // The bytes a vector of starts reads, from its first start on.
    const std::size_t reads = Width + (plan.anchor > plan.partner ? plan.anchor : plan.partner);
    if (Remaining(range.begin, range.end) < reads) {
        return Vector::FindNarrower(range, pattern, Mode);
    }
    const std::uint8_t* const begin = range.begin;
    const Fold<Vector> fold{begin,
                            StartEnd(range, plan.length),
                            &pattern,
                            begin + plan.anchor,
                            static_cast<std::ptrdiff_t>(plan.partner) -
                                static_cast<std::ptrdiff_t>(plan.anchor),
                            Vector::Broadcast(pattern.pattern->bytes[plan.anchor]),
                            Vector::Broadcast(pattern.pattern->bytes[plan.partner])};
    if (const std::uint8_t* hit = SingleMatch(fold, 0)) {
        return hit;
    }
    // From here on the anchor's loads are aligned: the first aligned one after the first vector.
    // Steps of four vectors of starts while all of them lie before the starts' end and read
    // inside the range (in Streams streams while each has a whole step), then the starts left.
    const std::size_t size = Remaining(begin, range.end);
    const std::size_t last = static_cast<std::size_t>(fold.startEnd - begin);
    const std::size_t wideEnd = size - reads + Width >= Step ? size - reads + Width - Step + 1 : 0;
    const std::size_t narrowEnd = size - reads + 1;
    std::size_t s = Width - reinterpret_cast<std::uintptr_t>(fold.anchorAt) % Width;
    const std::size_t wideLast = wideEnd < last ? wideEnd : last;
    if (s < wideLast) {
        const std::size_t each = (wideLast - s) / Step / Streams * Step;
        if (each != 0) {
            if (const std::uint8_t* hit = StreamsMatch<Vector, Mode>(fold, s, each)) {
                return hit;
            }
            s += Streams * each;
        }
    }
    if (const std::uint8_t* hit = StepsMatch<Vector, Mode>(fold, s, wideLast)) {
        return hit;
    }
    s += s < wideLast ? (wideLast - s + Step - 1) / Step * Step : 0;
    if (s >= last) {
        return nullptr;
    }
    // The starts left, in one step that ends where the range does: it overlaps starts read
    // before, which held no match, so its lowest match is the range's.
    if (wideEnd != 0) {
        return Vector::Any(StepFlags(fold, wideEnd - 1)) ? StepMatch(fold, wideEnd - 1) : nullptr;
    }
    // A range shorter than a step: a vector at a time, the last one ending where the range does.
    for (const std::size_t end = narrowEnd < last ? narrowEnd : last; s < end; s += Width) {
        if (const std::uint8_t* hit = SingleMatch(fold, s)) {
            return hit;
        }
    }
    return s < last ? SingleMatch(fold, size - reads) : nullptr;
}

// Calls `run` with the prefetch as a compile-time value (a std::integral_constant), so that
// each loop is compiled once per choice with nothing of the choice left to decide in its steps;
// Measured runs as PerLine.
template <class Run>
[[gnu::always_inline]] inline decltype(auto) WithPrefetch(Prefetch prefetch, Run run) {
    switch (prefetch) {
    case Prefetch::PerPage:
        return run(std::integral_constant<Prefetch, Prefetch::PerPage>{});
    case Prefetch::None:
        return run(std::integral_constant<Prefetch, Prefetch::None>{});
    case Prefetch::PerLine:
    case Prefetch::Measured:
        break;
    }
    return run(std::integral_constant<Prefetch, Prefetch::PerLine>{});
}

} // namespace
