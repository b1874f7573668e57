// The SSE2 path: the one-pattern loop on 16-byte vectors, which every x86-64 processor runs.
#include <emmintrin.h>

#include "scanner/one_pattern_loop.h"
#include "scanner/scan_loops.h"

namespace {

struct Sse2Vector {
    using Type = __m128i;
    static constexpr std::size_t Width = 16;

    static Type Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static Type Broadcast(std::uint8_t value) { return _mm_set1_epi8(static_cast<char>(value)); }
    static Type Equal(Type a, Type b) { return _mm_cmpeq_epi8(a, b); }
    static Type And(Type a, Type b) { return _mm_and_si128(a, b); }
    static Type Or(Type a, Type b) { return _mm_or_si128(a, b); }
    static bool Any(Type v) { return _mm_movemask_epi8(v) != 0; }
    static std::uint32_t Bits(Type v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
    static const std::uint8_t* FindNarrower(const ScanRange& range, const PassPattern& pattern, Prefetch) {
        return ScanLoops::FindPortable(range, pattern);
    }
};

} // namespace

namespace ScanLoops {

const std::uint8_t* FindSse2(const ScanRange& range, const PassPattern& pattern, Prefetch prefetch) {
    return WithPrefetch(
        prefetch, [&](auto mode) { return FoldFind<Sse2Vector, decltype(mode)::value>(range, pattern); });
}

} // namespace ScanLoops
