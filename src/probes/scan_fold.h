// The one-pattern loop of the SSE2 and AVX2 paths, written once over the width of a vector, and
// what the AVX-512 loops share with it (the prefetch, the verification of flagged starts). Each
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

#include "probes/pattern_scanner.h"
#include "probes/scan_pass.h"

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

// The stops of the one-pattern loop on its rarest byte alone after which it looks at how many of
// its steps stopped.
constexpr std::size_t StopsBeforeSwitching = 32;

// Where the one-pattern loop compares, for Width starts from s: the anchor's bytes, aligned once
// the first step is done, and the partner's.
template <class Vector>
struct FoldStep {
    const std::uint8_t* anchorAt; // s + anchor
    std::ptrdiff_t partnerOffset; // from the anchor to the partner
    typename Vector::Type anchorByte;
    typename Vector::Type partnerByte;
};

// 0xFF for each of the Width starts from s whose anchor holds the pattern's byte.
template <class Vector>
[[gnu::always_inline]] inline typename Vector::Type AnchorFlags(const FoldStep<Vector>& step, std::size_t s) {
    return Vector::Equal(Vector::Load(step.anchorAt + s), step.anchorByte);
}

// Of the anchor's flags, those whose partner holds the pattern's byte too.
template <class Vector>
[[gnu::always_inline]] inline typename Vector::Type BothFlags(const FoldStep<Vector>& step, std::size_t s,
                                                              typename Vector::Type anchorFlags) {
    return Vector::And(anchorFlags,
                       Vector::Equal(Vector::Load(step.anchorAt + s + step.partnerOffset), step.partnerByte));
}

template <class Vector>
[[gnu::always_inline]] inline typename Vector::Type Flags(const FoldStep<Vector>& step, std::size_t s) {
    return BothFlags(step, s, AnchorFlags(step, s));
}

// The wide steps of a long range are read in this many streams at once: its run of steps cut
// in as many equal parts, read side by side, a step of each in turn. A core's hardware
// prefetchers follow each part as a stream of its own, so four streams keep about four times as
// many lines on their way from memory as one (one stream is held to what the instructions in
// flight reach ahead of it, and each step compares two bytes).
constexpr std::size_t Streams = 4;

// What the steps of one search share: where the starts are counted from, where they end, the
// pattern, and the bytes it compares at every start.
template <class Vector>
struct Fold {
    FoldStep<Vector> step;
    const std::uint8_t* begin;
    const std::uint8_t* startEnd;
    const PassPattern* pattern;
};

// The lowest start of the pattern among the Width starts from s, or null.
template <class Vector>
[[gnu::always_inline]] inline const std::uint8_t* SingleMatch(const Fold<Vector>& fold, std::size_t s) {
    const std::uint32_t flagged = Vector::Bits(Flags(fold.step, s));
    return flagged == 0 ? nullptr : FirstMatch(fold.begin + s, flagged, fold.startEnd, *fold.pattern);
}

// Of the four vectors of starts of a step from s, those whose two compared bytes match, in one.
template <class Vector>
[[gnu::always_inline]] inline typename Vector::Type StepFlags(const Fold<Vector>& fold, std::size_t s) {
    constexpr std::size_t Width = Vector::Width;
    return Vector::Or(Vector::Or(Flags(fold.step, s), Flags(fold.step, s + Width)),
                      Vector::Or(Flags(fold.step, s + 2 * Width), Flags(fold.step, s + 3 * Width)));
}

// The lowest start of the pattern in the step from s, or null; rare, so its vectors are read
// again one at a time.
template <class Vector>
const std::uint8_t* StepMatch(const Fold<Vector>& fold, std::size_t s) {
    for (std::size_t block = s; block < s + 4 * Vector::Width; block += Vector::Width) {
        if (const std::uint8_t* hit = SingleMatch(fold, block)) {
            return hit;
        }
    }
    return nullptr;
}

// The lowest start of the pattern in the steps [from, to), one at a time, or null.
template <class Vector>
const std::uint8_t* StepsMatch(const Fold<Vector>& fold, std::size_t from, std::size_t to) {
    for (std::size_t s = from; s < to; s += 4 * Vector::Width) {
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
                if (const std::uint8_t* lower = StepsMatch(fold, from + i + Step, from + each)) {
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
// whole pattern verified only where both match. A long range is read in Streams streams; what
// is left after them, or a range too short for them, steps on the rarest byte alone and
// compares the other only where it matches, until a quarter of the steps have stopped (bytes of
// any value, as data has them rather than code), after which both bytes are compared at once,
// which then costs less than stopping.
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
    const Fold<Vector> fold{
        {begin + plan.anchor,
         static_cast<std::ptrdiff_t>(plan.partner) - static_cast<std::ptrdiff_t>(plan.anchor),
         Vector::Broadcast(pattern.pattern->bytes[plan.anchor]),
         Vector::Broadcast(pattern.pattern->bytes[plan.partner])},
        begin,
        StartEnd(range, plan.length),
        &pattern};
    if (const std::uint8_t* hit = SingleMatch(fold, 0)) {
        return hit;
    }
    // From here on the anchor's loads are aligned: the first aligned one after the first step.
    // Four vectors of starts at a time while all of them lie before the starts' end and read
    // inside the range, then one at a time.
    const std::size_t size = Remaining(begin, range.end);
    const std::size_t last = static_cast<std::size_t>(fold.startEnd - begin);
    const std::size_t wideEnd = size - reads + Width >= Step ? size - reads + Width - Step + 1 : 0;
    const std::size_t narrowEnd = size - reads + 1;
    std::size_t s = Width - reinterpret_cast<std::uintptr_t>(fold.step.anchorAt) % Width;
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
    const std::size_t first = s;
    std::size_t stops = 0;
    for (; s < wideLast; s += Step) {
        PrefetchAhead<Mode, Step>(begin + s);
        const typename Vector::Type a0 = AnchorFlags(fold.step, s);
        const typename Vector::Type a1 = AnchorFlags(fold.step, s + Width);
        const typename Vector::Type a2 = AnchorFlags(fold.step, s + 2 * Width);
        const typename Vector::Type a3 = AnchorFlags(fold.step, s + 3 * Width);
        if (!Vector::Any(Vector::Or(Vector::Or(a0, a1), Vector::Or(a2, a3)))) {
            continue;
        }
        const typename Vector::Type both = Vector::Or(
            Vector::Or(BothFlags(fold.step, s, a0), BothFlags(fold.step, s + Width, a1)),
            Vector::Or(BothFlags(fold.step, s + 2 * Width, a2), BothFlags(fold.step, s + 3 * Width, a3)));
        if (Vector::Any(both)) {
            if (const std::uint8_t* hit = StepMatch(fold, s)) {
                return hit;
            }
        }
        if (++stops >= StopsBeforeSwitching && stops * 4 > (s - first) / Step) {
            s += Step;
            break;
        }
    }
    for (; s < wideLast; s += Step) {
        PrefetchAhead<Mode, Step>(begin + s);
        if (Vector::Any(StepFlags(fold, s))) {
            if (const std::uint8_t* hit = StepMatch(fold, s)) {
                return hit;
            }
        }
    }
    for (const std::size_t end = narrowEnd < last ? narrowEnd : last; s < end; s += Width) {
        if (const std::uint8_t* hit = SingleMatch(fold, s)) {
            return hit;
        }
    }
    // The last starts, in one step that overlaps the one before and ends where the range does.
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
