#include "probes/code_pattern_cache.h"

#include "platform/platform.h"
#include "probes/code_patterns.h"
#include "scanner/pattern_scanner.h"

ProbeCacheRecord ProbeCache;

namespace {

// The signed 32-bit little-endian displacement of the pattern's instruction, in a match. The
// scanner has just read the match, but another thread may have made its page unreadable since,
// so the read is guarded; false when it failed, which leaves the result open.
bool ReadDisplacement(const std::uint8_t* match, const DisplacementPattern& pattern, std::int32_t& value) {
    return Platform::GuardedCopy(&value, match + pattern.displacement.at, sizeof value);
}

// The address that the pattern's instruction names relative to its own end, as a RIP-relative
// operand does. Computed as an integer, since the address lies outside any object the match
// belongs to.
bool ReadRelativeTarget(const std::uint8_t* match, const DisplacementPattern& pattern,
                        const std::uint8_t*& target) {
    std::int32_t displacement = 0;
    if (!ReadDisplacement(match, pattern, displacement)) {
        return false;
    }
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(match) + pattern.displacement.instructionEnd;
    const auto offset = static_cast<std::uintptr_t>(std::int64_t{displacement});
    target = reinterpret_cast<const std::uint8_t*>(end + offset);
    return true;
}

// One pass over the image for every pattern whose result is still open, each result cached by
// its own rule: the resolver's search counts as done whatever it found; the displacements and
// the table address stay open (0, null) when not found, or when a displacement is 0, and so
// are searched again at their accessor's next call.
void SearchOpenPatterns() {
    enum Slot { Resolver, RappelPermission, WeaponBlock, WeaponInfoTable, SlotCount };
    const BytePattern* patterns[SlotCount] = {
        ProbeCache.resolverSearched ? nullptr : &ResolverPattern,
        ProbeCache.rappelFlagOffset != 0 ? nullptr : &RappelPermissionPattern.pattern,
        ProbeCache.weaponBlockOffset != 0 ? nullptr : &WeaponBlockPattern.pattern,
        ProbeCache.weaponInfoTableAddress != nullptr ? nullptr : &WeaponInfoTablePattern.pattern,
    };
    const std::uint8_t* matches[SlotCount] = {};
    PatternScanner::FindEach(patterns, matches, SlotCount);
    if (patterns[Resolver] != nullptr) {
        ProbeCache.resolver = matches[Resolver];
        ProbeCache.resolverSearched = true;
    }
    std::int32_t displacement = 0;
    if (patterns[RappelPermission] != nullptr && matches[RappelPermission] != nullptr &&
        ReadDisplacement(matches[RappelPermission], RappelPermissionPattern, displacement)) {
        ProbeCache.rappelFlagOffset = displacement;
    }
    if (patterns[WeaponBlock] != nullptr && matches[WeaponBlock] != nullptr &&
        ReadDisplacement(matches[WeaponBlock], WeaponBlockPattern, displacement)) {
        ProbeCache.weaponBlockOffset = displacement;
    }
    const std::uint8_t* table = nullptr;
    if (patterns[WeaponInfoTable] != nullptr && matches[WeaponInfoTable] != nullptr &&
        ReadRelativeTarget(matches[WeaponInfoTable], WeaponInfoTablePattern, table)) {
        ProbeCache.weaponInfoTableAddress = table;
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
