#include "probes/pattern_scanner.h"

#include <cpuid.h>

#include <cstring>
#include <immintrin.h>

#include "platform/platform.h"
#include "probes/code_byte_frequency.h"

namespace {

using PatternScanner::MaxPatternsPerPass;
using PatternScanner::Prefetch;
using PatternScanner::ScanPath;
using PatternScanner::ScanTuning;

// How far ahead of the vector loops memory is requested: a page ahead, so that the next page
// is on its way when the hardware prefetcher stops at the end of this one.
constexpr std::uintptr_t PrefetchDistance = 4096;
// The smallest unit whose protection can change on x86-64.
constexpr std::uintptr_t PageSize = 4096;
// A search is guarded in chunks of this many starts: a fault costs at most one chunk searched
// again, and entering the guard once per chunk costs nothing measurable.
constexpr std::size_t GuardedChunk = std::size_t{256} << 10;

// What a search needs to know about one pattern. The two anchors are the pattern's rarest
// fixed bytes in machine code: a start is verified only where both of them match, and in code
// that is rare enough that verification costs nothing measurable.
struct ScanPlan {
    const BytePattern* pattern;
    std::size_t length;       // pattern bytes
    std::size_t firstAnchor;  // position of the rarest fixed byte
    std::size_t secondAnchor; // of the next rarest; the same position when only one is fixed
    std::size_t slot;         // where the caller wants the answer
};

// The patterns one pass reads for, in the caller's order (at one start, the earlier wins).
struct PassPlan {
    ScanPlan plans[MaxPatternsPerPass];
    std::size_t count;
    std::size_t longest;
    std::size_t shortest;
};

// A start at which a pattern of the pass matches; `at` null when there is none.
struct Hit {
    const std::uint8_t* at;
    std::size_t index; // into PassPlan::plans
};

// The fixed position other than `skip` whose byte is rarest in code (the earliest of equals),
// or `length` when there is none.
std::size_t RarestFixedPosition(const BytePattern& pattern, std::size_t length, std::size_t skip) {
    std::size_t rarest = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (pattern.mask[i] != '?' && i != skip &&
            (rarest == length ||
             CodeByteFrequency[pattern.bytes[i]] < CodeByteFrequency[pattern.bytes[rarest]])) {
            rarest = i;
        }
    }
    return rarest;
}

// Must hold before HasFixedByte or MaskLength is called, since both read through the mask
// unchecked.
bool IsSearchable(const BytePattern* pattern) {
    return pattern != nullptr && pattern->mask != nullptr && pattern->bytes != nullptr &&
           pattern->mask[0] != '\0';
}

bool HasFixedByte(const BytePattern& pattern) {
    for (const char* m = pattern.mask; *m != '\0'; ++m) {
        if (*m != '?') {
            return true;
        }
    }
    return false;
}

ScanPlan MakeScanPlan(const BytePattern& pattern, std::size_t slot) {
    const std::size_t length = std::strlen(pattern.mask);
    const std::size_t first = RarestFixedPosition(pattern, length, length);
    const std::size_t second = RarestFixedPosition(pattern, length, first);
    return {&pattern, length, first, second < length ? second : first, slot};
}

void UpdateLengths(PassPlan& pass) {
    pass.longest = 0;
    pass.shortest = SIZE_MAX;
    for (std::size_t i = 0; i < pass.count; ++i) {
        pass.longest = pass.plans[i].length > pass.longest ? pass.plans[i].length : pass.longest;
        pass.shortest = pass.plans[i].length < pass.shortest ? pass.plans[i].length : pass.shortest;
    }
}

void AddToPass(PassPlan& pass, const BytePattern& pattern, std::size_t slot) {
    pass.plans[pass.count++] = MakeScanPlan(pattern, slot);
    UpdateLengths(pass);
}

void RemoveFromPass(PassPlan& pass, std::size_t index) {
    for (std::size_t i = index; i + 1 < pass.count; ++i) {
        pass.plans[i] = pass.plans[i + 1];
    }
    --pass.count;
    UpdateLengths(pass);
}

std::size_t Remaining(const std::uint8_t* p, const std::uint8_t* end) {
    return static_cast<std::size_t>(end - p);
}

bool MatchesAt(const std::uint8_t* at, const ScanPlan& plan) {
    const BytePattern& pattern = *plan.pattern;
    if (at[plan.firstAnchor] != pattern.bytes[plan.firstAnchor] ||
        at[plan.secondAnchor] != pattern.bytes[plan.secondAnchor]) {
        return false;
    }
    for (std::size_t i = 0; i < plan.length; ++i) {
        if (pattern.mask[i] != '?' && at[i] != pattern.bytes[i]) {
            return false;
        }
    }
    return true;
}

// The earliest pattern of the pass that fits before `end` and matches at p.
Hit MatchAt(const std::uint8_t* p, const std::uint8_t* end, const PassPlan& pass) {
    for (std::size_t i = 0; i < pass.count; ++i) {
        if (Remaining(p, end) >= pass.plans[i].length && MatchesAt(p, pass.plans[i])) {
            return {p, i};
        }
    }
    return {nullptr, 0};
}

// Every start from `from` on, one at a time: the reference the vector loops must agree with,
// and their tail once fewer starts are left than one vector step tests.
Hit ScanPortable(const std::uint8_t* from, const std::uint8_t* end, const PassPlan& pass) {
    for (const std::uint8_t* p = from; Remaining(p, end) >= pass.shortest; ++p) {
        if (const Hit hit = MatchAt(p, end, pass); hit.at != nullptr) {
            return hit;
        }
    }
    return {nullptr, 0};
}

// Verifies the starts that the anchors flagged (bit i for the start at block + i), lowest
// first. Every pattern fits at every start of a vector block.
Hit FirstMatchInBlock(const std::uint8_t* block, std::uint64_t flagged, const std::uint8_t* end,
                      const PassPlan& pass) {
    for (; flagged != 0; flagged &= flagged - 1) {
        if (const Hit hit = MatchAt(block + __builtin_ctzll(flagged), end, pass); hit.at != nullptr) {
            return hit;
        }
    }
    return {nullptr, 0};
}

// Asks for memory PrefetchDistance ahead of a step of `step` bytes at p. Computed as an
// integer: the address may lie past the span, where a pointer must not go. A prefetch never
// faults, whatever the address.
template <Prefetch Mode, std::size_t Step>
inline void PrefetchAhead(const std::uint8_t* p) {
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(p) + PrefetchDistance;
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

// The anchors of N patterns, as the vector loops compare them.
struct Anchors {
    std::size_t first[MaxPatternsPerPass];
    std::size_t second[MaxPatternsPerPass];
};

Anchors AnchorsOf(const PassPlan& pass) {
    Anchors anchors{};
    for (std::size_t i = 0; i < pass.count; ++i) {
        anchors.first[i] = pass.plans[i].firstAnchor;
        anchors.second[i] = pass.plans[i].secondAnchor;
    }
    return anchors;
}

__m128i Load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The broadcast anchor bytes of up to four patterns, as named values rather than an array, so
// that the compiler keeps every one in a register.
struct Anchors16 {
    __m128i first0, second0, first1, second1, first2, second2, first3, second3;
};

Anchors16 Broadcast16(const PassPlan& pass, const Anchors& at) {
    const auto byte = [&](std::size_t i, std::size_t position) {
        return i < pass.count ? _mm_set1_epi8(static_cast<char>(pass.plans[i].pattern->bytes[position]))
                              : _mm_setzero_si128();
    };
    return {byte(0, at.first[0]), byte(0, at.second[0]), byte(1, at.first[1]), byte(1, at.second[1]),
            byte(2, at.first[2]), byte(2, at.second[2]), byte(3, at.first[3]), byte(3, at.second[3])};
}

// Zero bytes where both anchors of one pattern match: the anchor bytes XOR-ed with what they
// should be, OR-ed.
inline __m128i PairMisses16(const std::uint8_t* p, std::size_t first, std::size_t second, __m128i firstByte,
                            __m128i secondByte) {
    return _mm_or_si128(_mm_xor_si128(Load16(p + first), firstByte),
                        _mm_xor_si128(Load16(p + second), secondByte));
}

// Byte j is zero where both anchors of some pattern match for the start at p + j: the
// patterns' misses combined by their minimum.
template <std::size_t N>
inline __m128i Misses16(const std::uint8_t* p, const Anchors& at, const Anchors16& v) {
    __m128i misses = PairMisses16(p, at.first[0], at.second[0], v.first0, v.second0);
    if constexpr (N > 1) {
        misses = _mm_min_epu8(misses, PairMisses16(p, at.first[1], at.second[1], v.first1, v.second1));
    }
    if constexpr (N > 2) {
        misses = _mm_min_epu8(misses, PairMisses16(p, at.first[2], at.second[2], v.first2, v.second2));
    }
    if constexpr (N > 3) {
        misses = _mm_min_epu8(misses, PairMisses16(p, at.first[3], at.second[3], v.first3, v.second3));
    }
    return misses;
}

std::uint64_t ZeroBits(__m128i misses) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(misses, _mm_setzero_si128())));
}

// Where a vector loop stopped: at a hit, or at the first start it left to the next loop.
struct LoopEnd {
    Hit hit;
    const std::uint8_t* next;
};

template <std::size_t N, Prefetch Mode>
LoopEnd ScanSse2(const std::uint8_t* from, const std::uint8_t* end, const PassPlan& pass) {
    const Anchors at = AnchorsOf(pass);
    const Anchors16 v = Broadcast16(pass, at);
    const std::uint8_t* p = from;
    // A step tests the starts [p, p + 64) and runs only while every pattern fits at all of
    // them, so that no load reaches past the end of the span.
    while (Remaining(p, end) >= 64 + pass.longest - 1) {
        PrefetchAhead<Mode, 64>(p);
        const __m128i m0 = Misses16<N>(p, at, v);
        const __m128i m1 = Misses16<N>(p + 16, at, v);
        const __m128i m2 = Misses16<N>(p + 32, at, v);
        const __m128i m3 = Misses16<N>(p + 48, at, v);
        const __m128i all = _mm_min_epu8(_mm_min_epu8(m0, m1), _mm_min_epu8(m2, m3));
        if (ZeroBits(all) != 0) {
            const std::uint64_t flagged =
                ZeroBits(m0) | ZeroBits(m1) << 16 | ZeroBits(m2) << 32 | ZeroBits(m3) << 48;
            if (const Hit hit = FirstMatchInBlock(p, flagged, end, pass); hit.at != nullptr) {
                return {hit, p};
            }
        }
        p += 64;
    }
    while (Remaining(p, end) >= 16 + pass.longest - 1) {
        const std::uint64_t flagged = ZeroBits(Misses16<N>(p, at, v));
        if (const Hit hit = FirstMatchInBlock(p, flagged, end, pass); hit.at != nullptr) {
            return {hit, p};
        }
        p += 16;
    }
    return {{nullptr, 0}, p};
}

// The AVX2 loop's helpers, always inlined into it: mingw's compiler cannot align 32-byte stack
// slots on Windows, so no 256-bit value may be passed, returned or spilled across a call, nor
// kept in an array.
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i Load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

[[gnu::always_inline, gnu::target("avx2")]] inline __m256i PairMisses32(const std::uint8_t* p,
                                                                        std::size_t first, std::size_t second,
                                                                        __m256i firstByte,
                                                                        __m256i secondByte) {
    return _mm256_or_si256(_mm256_xor_si256(Load32(p + first), firstByte),
                           _mm256_xor_si256(Load32(p + second), secondByte));
}

// The broadcast anchor bytes of up to four patterns, named like Anchors16; a local of the AVX2
// loop only, taken apart into registers once the helpers are inlined.
struct Anchors32 {
    __m256i first0, second0, first1, second1, first2, second2, first3, second3;
};

template <std::size_t N>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i Misses32(const std::uint8_t* p, const Anchors& at,
                                                                    const Anchors32& v) {
    __m256i misses = PairMisses32(p, at.first[0], at.second[0], v.first0, v.second0);
    if constexpr (N > 1) {
        misses = _mm256_min_epu8(misses, PairMisses32(p, at.first[1], at.second[1], v.first1, v.second1));
    }
    if constexpr (N > 2) {
        misses = _mm256_min_epu8(misses, PairMisses32(p, at.first[2], at.second[2], v.first2, v.second2));
    }
    if constexpr (N > 3) {
        misses = _mm256_min_epu8(misses, PairMisses32(p, at.first[3], at.second[3], v.first3, v.second3));
    }
    return misses;
}

[[gnu::always_inline, gnu::target("avx2")]] inline std::uint64_t ZeroBits32(__m256i misses) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(misses, _mm256_setzero_si256())));
}

[[gnu::always_inline, gnu::target("avx2")]] inline __m256i Broadcast32(const PassPlan& pass, std::size_t i,
                                                                       std::size_t position) {
    return i < pass.count ? _mm256_set1_epi8(static_cast<char>(pass.plans[i].pattern->bytes[position]))
                          : _mm256_setzero_si256();
}

// The same loop as ScanSse2 with 32-byte vectors, 128 starts per step. It returns to its caller
// on every path, which goes on with the narrower loops: the upper halves of the vector
// registers are cleared (vzeroupper) before every return, so that the SSE code after it runs
// without a transition penalty.
template <std::size_t N, Prefetch Mode>
[[gnu::target("avx2")]] LoopEnd ScanAvx2(const std::uint8_t* from, const std::uint8_t* end,
                                         const PassPlan& pass) {
    const Anchors at = AnchorsOf(pass);
    const Anchors32 v{Broadcast32(pass, 0, at.first[0]), Broadcast32(pass, 0, at.second[0]),
                      Broadcast32(pass, 1, at.first[1]), Broadcast32(pass, 1, at.second[1]),
                      Broadcast32(pass, 2, at.first[2]), Broadcast32(pass, 2, at.second[2]),
                      Broadcast32(pass, 3, at.first[3]), Broadcast32(pass, 3, at.second[3])};
    const std::uint8_t* p = from;
    LoopEnd result{{nullptr, 0}, nullptr};
    while (Remaining(p, end) >= 128 + pass.longest - 1) {
        PrefetchAhead<Mode, 128>(p);
        const __m256i all =
            _mm256_min_epu8(_mm256_min_epu8(Misses32<N>(p, at, v), Misses32<N>(p + 32, at, v)),
                            _mm256_min_epu8(Misses32<N>(p + 64, at, v), Misses32<N>(p + 96, at, v)));
        if (ZeroBits32(all) != 0) {
            // Rare: the four vectors again, one at a time, to verify the flagged starts.
            const std::uint64_t low =
                ZeroBits32(Misses32<N>(p, at, v)) | ZeroBits32(Misses32<N>(p + 32, at, v)) << 32;
            const std::uint64_t high =
                ZeroBits32(Misses32<N>(p + 64, at, v)) | ZeroBits32(Misses32<N>(p + 96, at, v)) << 32;
            result.hit = FirstMatchInBlock(p, low, end, pass);
            if (result.hit.at == nullptr) {
                result.hit = FirstMatchInBlock(p + 64, high, end, pass);
            }
            if (result.hit.at != nullptr) {
                break;
            }
        }
        p += 128;
    }
    result.next = p;
    _mm256_zeroupper();
    return result;
}

// Clears the upper halves of the vector registers after a fault ended the AVX2 loop.
[[gnu::target("avx")]] void LeaveAvx() {
    _mm256_zeroupper();
}

using VectorLoop = LoopEnd (*)(const std::uint8_t*, const std::uint8_t*, const PassPlan&);

template <template <std::size_t, Prefetch> class Loop, std::size_t N>
VectorLoop LoopFor(Prefetch prefetch) {
    switch (prefetch) {
    case Prefetch::PerLine:
        return Loop<N, Prefetch::PerLine>::Run;
    case Prefetch::PerPage:
        return Loop<N, Prefetch::PerPage>::Run;
    case Prefetch::None:
        return Loop<N, Prefetch::None>::Run;
    }
    return Loop<N, Prefetch::None>::Run;
}

template <template <std::size_t, Prefetch> class Loop>
VectorLoop LoopFor(std::size_t count, Prefetch prefetch) {
    switch (count) {
    case 1:
        return LoopFor<Loop, 1>(prefetch);
    case 2:
        return LoopFor<Loop, 2>(prefetch);
    case 3:
        return LoopFor<Loop, 3>(prefetch);
    default:
        return LoopFor<Loop, 4>(prefetch);
    }
}

template <std::size_t N, Prefetch Mode>
struct Sse2Loop {
    static LoopEnd Run(const std::uint8_t* from, const std::uint8_t* end, const PassPlan& pass) {
        return ScanSse2<N, Mode>(from, end, pass);
    }
};

template <std::size_t N, Prefetch Mode>
struct Avx2Loop {
    static LoopEnd Run(const std::uint8_t* from, const std::uint8_t* end, const PassPlan& pass) {
        return ScanAvx2<N, Mode>(from, end, pass);
    }
};

// The lowest start in [from, end) at which a pattern of the pass matches within the span.
Hit ScanWith(ScanTuning tuning, const std::uint8_t* from, const std::uint8_t* end, const PassPlan& pass) {
    if (pass.count == 0 || Remaining(from, end) < pass.shortest) {
        return {nullptr, 0};
    }
    const std::uint8_t* p = from;
    if (tuning.path == ScanPath::Avx2) {
        const LoopEnd wide = LoopFor<Avx2Loop>(pass.count, tuning.prefetch)(p, end, pass);
        if (wide.hit.at != nullptr) {
            return wide.hit;
        }
        p = wide.next;
    }
    if (tuning.path != ScanPath::Portable) {
        const LoopEnd narrow = LoopFor<Sse2Loop>(pass.count, tuning.prefetch)(p, end, pass);
        if (narrow.hit.at != nullptr) {
            return narrow.hit;
        }
        p = narrow.next;
    }
    return ScanPortable(p, end, pass);
}

bool CpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

// The processor's vendor (from cpuid leaf 0) and family (leaf 1, the extended family added
// when the base family is 0xF, as the vendors define it).
struct CpuIdentity {
    char vendor[13];
    unsigned int family;
};

CpuIdentity IdentifyCpu() {
    CpuIdentity cpu{};
    unsigned int eax = 0;
    unsigned int vendor[3] = {};
    if (__get_cpuid(0, &eax, &vendor[0], &vendor[2], &vendor[1]) == 0) {
        return cpu;
    }
    std::memcpy(cpu.vendor, vendor, 12);
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        const unsigned int base = (eax >> 8) & 0xF;
        cpu.family = base == 0xF ? base + ((eax >> 20) & 0xFF) : base;
    }
    return cpu;
}

Prefetch DetectPrefetch() {
    const CpuIdentity cpu = IdentifyCpu();
    return PatternScanner::PrefetchFor(cpu.vendor, cpu.family);
}

// ---- The guarded walk over the image ---------------------------------------------------

// A run of readable host memory.
struct Span {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Where the region holding `address` ends, cut to `limit`, and whether it can be read. An end
// of 0 when the platform knows nothing of the address or answers with a region not holding it.
struct RegionExtent {
    std::uintptr_t end;
    bool readable;
};

RegionExtent RegionAt(std::uintptr_t address, std::uintptr_t limit) {
    Platform::MemoryRegion region{};
    if (!Platform::QueryMemory(reinterpret_cast<const void*>(address), region) || region.base > address ||
        region.size <= address - region.base) {
        return {0, false};
    }
    const std::uintptr_t left = region.size - (address - region.base);
    return {left >= limit - address ? limit : address + left, region.readable};
}

// The first run of contiguous readable regions at or after `cursor`, cut to `limit`; empty
// when no readable byte is left before `limit` or the memory map cannot be followed further.
Span NextReadableSpan(std::uintptr_t cursor, std::uintptr_t limit) {
    std::uintptr_t begin = 0;
    bool inSpan = false;
    while (cursor < limit) {
        const RegionExtent region = RegionAt(cursor, limit);
        if (region.end == 0 || (inSpan && !region.readable)) {
            break;
        }
        if (region.readable && !inSpan) {
            begin = cursor;
            inSpan = true;
        }
        cursor = region.end;
    }
    const auto* spanEnd = reinterpret_cast<const std::uint8_t*>(cursor);
    return {inSpan ? reinterpret_cast<const std::uint8_t*>(begin) : spanEnd, spanEnd};
}

// Memory a fault showed to be unreadable now: the region around the faulting address when the
// platform now calls it unreadable, otherwise (it was made readable again already, or the map
// cannot tell) just the faulting page, so that the search always moves on.
struct Skip {
    std::uintptr_t begin;
    std::uintptr_t end;
};

Skip SkipAround(std::uintptr_t address) {
    const std::uintptr_t page = address - address % PageSize;
    Platform::MemoryRegion region{};
    if (Platform::QueryMemory(reinterpret_cast<const void*>(address), region) && !region.readable &&
        region.base <= address && address - region.base < region.size) {
        const std::uintptr_t end =
            region.size > UINTPTR_MAX - region.base ? UINTPTR_MAX : region.base + region.size;
        return {region.base, end};
    }
    return {page, page > UINTPTR_MAX - PageSize ? UINTPTR_MAX : page + PageSize};
}

struct GuardedScan {
    ScanTuning tuning;
    const std::uint8_t* from;
    const std::uint8_t* end;
    const PassPlan* pass;
    Hit hit;
};

void RunGuardedScan(void* context) {
    GuardedScan& scan = *static_cast<GuardedScan*>(context);
    scan.hit = ScanWith(scan.tuning, scan.from, scan.end, *scan.pass);
}

// Searches one readable span for the patterns of the pass, chunk by chunk under the guard,
// records what it finds (and drops it from the pass), and answers where the walk over the
// memory map goes on: the span's end, or past the unreadable memory that a fault showed.
std::uintptr_t SearchSpan(Span span, PassPlan& pass, const std::uint8_t** matches, ScanTuning tuning) {
    const std::uint8_t* from = span.begin;
    const std::uint8_t* end = span.end;
    std::uintptr_t resume = reinterpret_cast<std::uintptr_t>(span.end);
    while (pass.count > 0 && Remaining(from, end) >= pass.shortest) {
        // The chunk's starts are [from, startLimit); it reads on to where its last start's
        // longest match would end.
        const std::size_t starts = Remaining(from, end) < GuardedChunk ? Remaining(from, end) : GuardedChunk;
        const std::uint8_t* startLimit = from + starts;
        const std::uint8_t* readEnd =
            Remaining(startLimit, end) < pass.longest - 1 ? end : startLimit + pass.longest - 1;
        GuardedScan scan{tuning, from, readEnd, &pass, {nullptr, 0}};
        std::uintptr_t faultAddress = 0;
        if (!Platform::RunGuarded(RunGuardedScan, &scan, faultAddress)) {
            if (tuning.path == ScanPath::Avx2) {
                LeaveAvx();
            }
            // The fault lies among the bytes the chunk reads; anything else the platform says
            // is taken as the chunk's last byte, so that the span always shrinks.
            const auto low = reinterpret_cast<std::uintptr_t>(from);
            const auto high = reinterpret_cast<std::uintptr_t>(readEnd) - 1;
            const Skip skip = SkipAround(faultAddress < low    ? low
                                         : faultAddress > high ? high
                                                               : faultAddress);
            const std::uintptr_t cut = skip.begin < low ? low : skip.begin;
            end = cut < reinterpret_cast<std::uintptr_t>(end) ? reinterpret_cast<const std::uint8_t*>(cut)
                                                              : end;
            resume = skip.end;
            continue;
        }
        if (scan.hit.at != nullptr && scan.hit.at < startLimit) {
            // The other patterns have no match below this one: they go on from the same start.
            matches[pass.plans[scan.hit.index].slot] = scan.hit.at;
            from = scan.hit.at;
            RemoveFromPass(pass, scan.hit.index);
            continue;
        }
        from = startLimit;
    }
    return resume;
}

struct ImageWalk {
    std::uintptr_t cursor;
    std::uintptr_t limit;
    bool empty;
};

ImageWalk StartWalk() {
    const Platform::ModuleRange range = Platform::HostModuleRange();
    const auto base = reinterpret_cast<std::uintptr_t>(range.base);
    return {base, range.size > UINTPTR_MAX - base ? UINTPTR_MAX : base + range.size, range.base == nullptr};
}

void SearchImage(PassPlan& pass, const std::uint8_t** matches) {
    ImageWalk walk = StartWalk();
    const ScanTuning tuning{PatternScanner::ChosenScanPath(), PatternScanner::ChosenPrefetch()};
    while (!walk.empty && walk.cursor < walk.limit && pass.count > 0) {
        const Span span = NextReadableSpan(walk.cursor, walk.limit);
        if (span.begin == span.end) {
            return;
        }
        walk.cursor = SearchSpan(span, pass, matches, tuning);
    }
}

// Where a pattern of wildcards only matches: at the first start of the first readable span it
// fits in, whatever the bytes there, so nothing is read.
const std::uint8_t* FirstFit(std::size_t length) {
    ImageWalk walk = StartWalk();
    while (!walk.empty && walk.cursor < walk.limit) {
        const Span span = NextReadableSpan(walk.cursor, walk.limit);
        if (span.begin == span.end) {
            return nullptr;
        }
        if (Remaining(span.begin, span.end) >= length) {
            return span.begin;
        }
        walk.cursor = reinterpret_cast<std::uintptr_t>(span.end);
    }
    return nullptr;
}

} // namespace

namespace PatternScanner {

const std::uint8_t* Find(const BytePattern& pattern) {
    const BytePattern* patterns[] = {&pattern};
    const std::uint8_t* match = nullptr;
    FindEach(patterns, &match, 1);
    return match;
}

void FindEach(const BytePattern* const* patterns, const std::uint8_t** matches, std::size_t count) {
    PassPlan pass{};
    for (std::size_t i = 0; i < count; ++i) {
        matches[i] = nullptr;
        if (IsSearchable(patterns[i]) && !HasFixedByte(*patterns[i])) {
            matches[i] = FirstFit(std::strlen(patterns[i]->mask));
        } else if (IsSearchable(patterns[i])) {
            AddToPass(pass, *patterns[i], i);
        }
        if (pass.count == MaxPatternsPerPass || (i + 1 == count && pass.count > 0)) {
            SearchImage(pass, matches);
            pass = PassPlan{};
        }
    }
}

const std::uint8_t* FindInSpan(const std::uint8_t* begin, const std::uint8_t* end,
                               const BytePattern& pattern) {
    return FindInSpanWith(ScanTuning{ChosenScanPath(), ChosenPrefetch()}, begin, end, pattern);
}

bool IsScanPathAvailable(ScanPath path) {
    return path != ScanPath::Avx2 || ChosenScanPath() == ScanPath::Avx2;
}

ScanPath ChosenScanPath() {
    static const ScanPath chosen = CpuHasAvx2() ? ScanPath::Avx2 : ScanPath::Sse2;
    return chosen;
}

Prefetch ChosenPrefetch() {
    static const Prefetch chosen = DetectPrefetch();
    return chosen;
}

// Measured with the benchmark, side by side with memchr (docs/performance.md): on Intel's
// Skylake-SP a request per line runs at about 1.1 times memchr, one per page at 0.8, none at
// 0.75; on AMD's Zen 4 a request per line runs at 0.67 to 0.75 times memchr, none at 0.93 to
// 1.15, one per page at 1.09 to 1.31. So the Zen family (AMD from family 0x17, and Hygon's cores
// built on it) gets one per page; every other processor, older AMD cores included, keeps the
// request per line, the choice measured best where no other figure exists.
Prefetch PrefetchFor(const char* vendor, unsigned int family) {
    const bool zen = vendor != nullptr && ((std::strcmp(vendor, "AuthenticAMD") == 0 && family >= 0x17) ||
                                           std::strcmp(vendor, "HygonGenuine") == 0);
    return zen ? Prefetch::PerPage : Prefetch::PerLine;
}

const std::uint8_t* FindInSpanWith(ScanPath path, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern) {
    return FindInSpanWith(ScanTuning{path, ChosenPrefetch()}, begin, end, pattern);
}

const std::uint8_t* FindInSpanWith(ScanTuning tuning, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern) {
    if (begin == nullptr || end < begin || !IsSearchable(&pattern)) {
        return nullptr;
    }
    PassPlan pass{};
    AddToPass(pass, pattern, 0);
    if (Remaining(begin, end) < pass.longest) {
        return nullptr;
    }
    if (!HasFixedByte(pattern)) {
        return begin;
    }
    if (!IsScanPathAvailable(tuning.path)) {
        tuning.path = ScanPath::Portable;
    }
    return ScanWith(tuning, begin, end, pass).at;
}

} // namespace PatternScanner
