#include "probes/probe_cache.h"

#include <cstring>

#include "probes/byte_pattern.h"
#include "probes/pattern_scanner.h"

ProbeCacheState ProbeCache;

namespace {

// The signed 32-bit little-endian displacement at `at`, inside a match: the match's bytes
// were just read by the scanner, so they are readable and need no check.
std::int32_t DisplacementAt(const std::uint8_t* at) {
    std::int32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A field offset cached from the displacement at `at` bytes into the pattern's match: searched
// again at every call while it is 0, which a match holding 0 leaves it.
std::int32_t CachedDisplacement(std::int32_t& cached, const BytePattern& pattern, std::size_t at) {
    if (cached == 0) {
        const std::uint8_t* match = PatternScanner::Find(pattern);
        cached = match != nullptr ? DisplacementAt(match + at) : 0;
    }
    return cached;
}

} // namespace

const void* GetResolver() {
    if (!ProbeCache.resolverSearched) {
        ProbeCache.resolver = PatternScanner::Find(ResolverPattern);
        ProbeCache.resolverSearched = true;
    }
    return ProbeCache.resolver;
}

std::int32_t GetRappelFlagOffset() {
    return CachedDisplacement(ProbeCache.rappelFlagOffset, RappelFlagPattern, 7);
}

std::int32_t GetWeaponBlockOffset() {
    return CachedDisplacement(ProbeCache.weaponBlockOffset, WeaponBlockPattern, 3);
}

const std::uint8_t* GetWeaponInfoTableAddress() {
    if (ProbeCache.weaponInfoTableAddress == nullptr) {
        const std::uint8_t* match = PatternScanner::Find(WeaponInfoTablePattern);
        if (match != nullptr) {
            // Relative to the end of the 7-byte instruction the match starts with. Computed as
            // an integer, since the table lies outside any object the match belongs to.
            const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(match) + 7;
            const auto displacement = static_cast<std::uintptr_t>(std::int64_t{DisplacementAt(match + 3)});
            ProbeCache.weaponInfoTableAddress = reinterpret_cast<const std::uint8_t*>(next + displacement);
        }
    }
    return ProbeCache.weaponInfoTableAddress;
}
