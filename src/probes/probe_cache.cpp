#include "probes/probe_cache.h"

#include "platform/platform.h"
#include "probes/byte_pattern.h"
#include "probes/pattern_scanner.h"

ProbeCacheState ProbeCache;

namespace {

// The signed 32-bit little-endian displacement at `at`, inside a match. The scanner has just
// read the match, but another thread may have made its page unreadable since, so the read is
// guarded; false when it failed, which leaves the result open.
bool ReadDisplacement(const std::uint8_t* at, std::int32_t& value) {
    return Platform::GuardedCopy(&value, at, sizeof value);
}

// One pass over the image for every pattern whose result is still open, each result cached by
// its own rule: the resolver's search counts as done whatever it found; the displacements and
// the table address stay open (0, null) when not found, or when a displacement is 0, and so
// are searched again at their accessor's next call.
void SearchOpenPatterns() {
    enum Slot { Resolver, RappelFlag, WeaponBlock, WeaponInfoTable, SlotCount };
    const BytePattern* patterns[SlotCount] = {
        ProbeCache.resolverSearched ? nullptr : &ResolverPattern,
        ProbeCache.rappelFlagOffset != 0 ? nullptr : &RappelFlagPattern,
        ProbeCache.weaponBlockOffset != 0 ? nullptr : &WeaponBlockPattern,
        ProbeCache.weaponInfoTableAddress != nullptr ? nullptr : &WeaponInfoTablePattern,
    };
    const std::uint8_t* matches[SlotCount] = {};
    PatternScanner::FindEach(patterns, matches, SlotCount);
    if (patterns[Resolver] != nullptr) {
        ProbeCache.resolver = matches[Resolver];
        ProbeCache.resolverSearched = true;
    }
    std::int32_t displacement = 0;
    if (patterns[RappelFlag] != nullptr && matches[RappelFlag] != nullptr &&
        ReadDisplacement(matches[RappelFlag] + 7, displacement)) {
        ProbeCache.rappelFlagOffset = displacement;
    }
    if (patterns[WeaponBlock] != nullptr && matches[WeaponBlock] != nullptr &&
        ReadDisplacement(matches[WeaponBlock] + 3, displacement)) {
        ProbeCache.weaponBlockOffset = displacement;
    }
    if (patterns[WeaponInfoTable] != nullptr && matches[WeaponInfoTable] != nullptr &&
        ReadDisplacement(matches[WeaponInfoTable] + 3, displacement)) {
        // Relative to the end of the 7-byte instruction the match starts with. Computed as an
        // integer, since the table lies outside any object the match belongs to.
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(matches[WeaponInfoTable]) + 7;
        const auto offset = static_cast<std::uintptr_t>(std::int64_t{displacement});
        ProbeCache.weaponInfoTableAddress = reinterpret_cast<const std::uint8_t*>(next + offset);
    }
}

} // namespace

const void* GetResolver() {
    if (!ProbeCache.resolverSearched) {
        SearchOpenPatterns();
    }
    return ProbeCache.resolver;
}

std::int32_t GetRappelFlagOffset() {
    if (ProbeCache.rappelFlagOffset == 0) {
        SearchOpenPatterns();
    }
    return ProbeCache.rappelFlagOffset;
}

std::int32_t GetWeaponBlockOffset() {
    if (ProbeCache.weaponBlockOffset == 0) {
        SearchOpenPatterns();
    }
    return ProbeCache.weaponBlockOffset;
}

const std::uint8_t* GetWeaponInfoTableAddress() {
    if (ProbeCache.weaponInfoTableAddress == nullptr) {
        SearchOpenPatterns();
    }
    return ProbeCache.weaponInfoTableAddress;
}
