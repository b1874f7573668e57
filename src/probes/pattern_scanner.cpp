#include "probes/pattern_scanner.h"

#include <cstddef>
#include <cstring>
#include <immintrin.h>

#include "platform/platform.h"
#include "probes/code_byte_frequency.h"

namespace {

// How far ahead of the vector loops memory is requested. The hardware prefetcher alone stops
// at page boundaries; asking a few pages ahead keeps the loop fed at full memory speed.
constexpr std::uintptr_t PrefetchDistance = 4096;

// What a search needs to know about its pattern. The two anchors are the pattern's rarest
// fixed bytes in machine code: a start is verified only where both of them match, and in
// code that is rare enough that verification costs nothing measurable.
struct ScanPlan {
    std::size_t length;       // pattern bytes
    std::size_t firstAnchor;  // position of the rarest fixed byte
    std::size_t secondAnchor; // of the next rarest; the same position when only one is fixed
    bool anyFixed;            // false when every position is a wildcard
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

ScanPlan MakeScanPlan(const BytePattern& pattern) {
    const std::size_t length = std::strlen(pattern.mask);
    const std::size_t first = RarestFixedPosition(pattern, length, length);
    const std::size_t second = RarestFixedPosition(pattern, length, first);
    return {length, first, second < length ? second : first, first < length};
}

std::size_t Remaining(const std::uint8_t* p, const std::uint8_t* end) {
    return static_cast<std::size_t>(end - p);
}

bool MatchesAt(const std::uint8_t* at, const BytePattern& pattern, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (pattern.mask[i] != '?' && at[i] != pattern.bytes[i]) {
            return false;
        }
    }
    return true;
}

// Every start from `from` on, one at a time: the reference the vector loops must agree with,
// and their tail once fewer starts are left than one vector step tests.
const std::uint8_t* ScanPortable(const std::uint8_t* from, const std::uint8_t* end,
                                 const BytePattern& pattern, const ScanPlan& plan) {
    const std::uint8_t first = pattern.bytes[plan.firstAnchor];
    const std::uint8_t second = pattern.bytes[plan.secondAnchor];
    for (const std::uint8_t* p = from; Remaining(p, end) >= plan.length; ++p) {
        if (p[plan.firstAnchor] == first && p[plan.secondAnchor] == second &&
            MatchesAt(p, pattern, plan.length)) {
            return p;
        }
    }
    return nullptr;
}

// Verifies the starts that the anchors flagged (bit i for the start at block + i), lowest first.
const std::uint8_t* FirstMatchInBlock(const std::uint8_t* block, std::uint64_t hits,
                                      const BytePattern& pattern, std::size_t length) {
    for (; hits != 0; hits &= hits - 1) {
        const std::uint8_t* p = block + __builtin_ctzll(hits);
        if (MatchesAt(p, pattern, length)) {
            return p;
        }
    }
    return nullptr;
}

// Asks for the 64-byte line PrefetchDistance ahead of p. Computed as an integer: the address
// may lie past the span, where a pointer must not go.
void PrefetchAhead(const std::uint8_t* p) {
    const std::uintptr_t ahead = reinterpret_cast<std::uintptr_t>(p) + PrefetchDistance;
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
}

__m128i Load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bit i set where both anchors match for the start at p + i.
__m128i AnchorHits16(const std::uint8_t* p, const ScanPlan& plan, __m128i first, __m128i second) {
    return _mm_and_si128(_mm_cmpeq_epi8(Load16(p + plan.firstAnchor), first),
                         _mm_cmpeq_epi8(Load16(p + plan.secondAnchor), second));
}

std::uint64_t HitBits(__m128i hits) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
}

const std::uint8_t* ScanSse2(const std::uint8_t* begin, const std::uint8_t* end, const BytePattern& pattern,
                             const ScanPlan& plan) {
    const __m128i first = _mm_set1_epi8(static_cast<char>(pattern.bytes[plan.firstAnchor]));
    const __m128i second = _mm_set1_epi8(static_cast<char>(pattern.bytes[plan.secondAnchor]));
    const std::uint8_t* p = begin;
    // A step tests the starts [p, p + 64) and runs only while all of them are valid starts,
    // so that no load reaches past the end of the span.
    while (Remaining(p, end) >= 64 + plan.length - 1) {
        PrefetchAhead(p);
        const __m128i h0 = AnchorHits16(p, plan, first, second);
        const __m128i h1 = AnchorHits16(p + 16, plan, first, second);
        const __m128i h2 = AnchorHits16(p + 32, plan, first, second);
        const __m128i h3 = AnchorHits16(p + 48, plan, first, second);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3))) != 0) {
            const std::uint64_t hits =
                HitBits(h0) | HitBits(h1) << 16 | HitBits(h2) << 32 | HitBits(h3) << 48;
            if (const std::uint8_t* match = FirstMatchInBlock(p, hits, pattern, plan.length)) {
                return match;
            }
        }
        p += 64;
    }
    while (Remaining(p, end) >= 16 + plan.length - 1) {
        if (const std::uint8_t* match =
                FirstMatchInBlock(p, HitBits(AnchorHits16(p, plan, first, second)), pattern, plan.length)) {
            return match;
        }
        p += 16;
    }
    return ScanPortable(p, end, pattern, plan);
}

// The same loop as ScanSse2 with 32-byte vectors. Every 256-bit value stays inside this one
// function: mingw's compiler cannot align 32-byte stack slots on Windows, so none may be
// passed, returned or spilled.
__attribute__((target("avx2"))) const std::uint8_t* ScanAvx2(const std::uint8_t* begin,
                                                             const std::uint8_t* end,
                                                             const BytePattern& pattern,
                                                             const ScanPlan& plan) {
    const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern.bytes[plan.firstAnchor]));
    const __m256i second = _mm256_set1_epi8(static_cast<char>(pattern.bytes[plan.secondAnchor]));
    const std::uint8_t* p = begin;
    while (Remaining(p, end) >= 128 + plan.length - 1) {
        // One request per 64-byte line: a step spans two.
        PrefetchAhead(p);
        PrefetchAhead(p + 64);
        const std::uint8_t* a = p + plan.firstAnchor;
        const std::uint8_t* b = p + plan.secondAnchor;
        const __m256i h0 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), second));
        const __m256i h1 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 32)), second));
        const __m256i h2 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 64)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 64)), second));
        const __m256i h3 = _mm256_and_si256(
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 96)), first),
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 96)), second));
        const __m256i any = _mm256_or_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h2, h3));
        if (!_mm256_testz_si256(any, any)) {
            const auto bits = [](int mask) { return std::uint64_t{static_cast<std::uint32_t>(mask)}; };
            const std::uint64_t low = bits(_mm256_movemask_epi8(h0)) | bits(_mm256_movemask_epi8(h1)) << 32;
            const std::uint64_t high = bits(_mm256_movemask_epi8(h2)) | bits(_mm256_movemask_epi8(h3)) << 32;
            if (const std::uint8_t* match = FirstMatchInBlock(p, low, pattern, plan.length)) {
                return match;
            }
            if (const std::uint8_t* match = FirstMatchInBlock(p + 64, high, pattern, plan.length)) {
                return match;
            }
        }
        p += 128;
    }
    return ScanSse2(p, end, pattern, plan);
}

PatternScanner::ScanPath DetectScanPath() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? PatternScanner::ScanPath::Avx2 : PatternScanner::ScanPath::Sse2;
}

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

} // namespace

namespace PatternScanner {

const std::uint8_t* Find(const BytePattern& pattern) {
    const Platform::ModuleRange range = Platform::HostModuleRange();
    std::uintptr_t cursor = reinterpret_cast<std::uintptr_t>(range.base);
    const std::uintptr_t limit = range.size > UINTPTR_MAX - cursor ? UINTPTR_MAX : cursor + range.size;
    while (range.base != nullptr && cursor < limit) {
        const Span span = NextReadableSpan(cursor, limit);
        if (span.begin == span.end) {
            return nullptr;
        }
        if (const std::uint8_t* match = FindInSpan(span.begin, span.end, pattern)) {
            return match;
        }
        cursor = reinterpret_cast<std::uintptr_t>(span.end);
    }
    return nullptr;
}

const std::uint8_t* FindInSpan(const std::uint8_t* begin, const std::uint8_t* end,
                               const BytePattern& pattern) {
    return FindInSpanWith(ChosenScanPath(), begin, end, pattern);
}

bool IsScanPathAvailable(ScanPath path) {
    return path != ScanPath::Avx2 || ChosenScanPath() == ScanPath::Avx2;
}

ScanPath ChosenScanPath() {
    static const ScanPath chosen = DetectScanPath();
    return chosen;
}

const std::uint8_t* FindInSpanWith(ScanPath path, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern) {
    if (begin == nullptr || end < begin || pattern.mask == nullptr || pattern.bytes == nullptr) {
        return nullptr;
    }
    const ScanPlan plan = MakeScanPlan(pattern);
    if (plan.length == 0 || Remaining(begin, end) < plan.length) {
        return nullptr;
    }
    if (!plan.anyFixed) {
        return begin;
    }
    if (path == ScanPath::Avx2 && IsScanPathAvailable(ScanPath::Avx2)) {
        return ScanAvx2(begin, end, pattern, plan);
    }
    if (path == ScanPath::Sse2) {
        return ScanSse2(begin, end, pattern, plan);
    }
    return ScanPortable(begin, end, pattern, plan);
}

} // namespace PatternScanner
