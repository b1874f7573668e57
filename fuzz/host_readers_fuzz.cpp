// Fuzzing of the three readers of host memory over random object graphs. The graph lives in
// pages of real memory, some of them without access (declared unreadable, or not declared at
// all) and some read-only: a read that the checks did not allow crashes, and so does a write.
// Some pages are declared readable and writable but are in truth without access or read-only,
// as pages another host thread changed after the memory map was asked: only the fault guard
// keeps those accesses from crashing, and none of them may change a byte.
//
// Input: [page access: 8][rappel permission offset: 2][weapon block offset: 2][table: 3]
// [pool objects: 4 x 3][handle: 1][words of the arena: 3 each ...]. A 3-byte word code is a
// null, a pointer anywhere into the arena (any byte, page edges included), a small number,
// or a large value. The words repeat over the whole arena, so that a short input still
// gives every page a graph to follow.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "firing_patterns.h"
#include "fuzz_target.h"
#include "host_image.h"
#include "platform/platform.h"
#include "probes/code_pattern_cache.h"
#include "probes/stepwise_readers.h"
#include "probes/weapon_info_registry.h"
#include "sim_pages.h"
#include "sim_platform.h"
#include "test_seams.h"

namespace {

constexpr std::size_t PageSize = SimPageSize;
constexpr std::size_t PageCount = 8;
constexpr std::size_t ArenaSize = PageSize * PageCount;
constexpr std::size_t PoolSize = 4;

enum class Access { Undeclared, Unreadable, ReadOnly, ReadWrite, Revoked, WriteRevoked };

// The pages' real protection: what the memory map says of them (DeclaredReadable and
// DeclaredWritable) aside.
SimPageAccess ProtectionOf(Access access) {
    switch (access) {
    case Access::ReadOnly:
    case Access::WriteRevoked:
        return SimPageAccess::Read;
    case Access::ReadWrite:
        return SimPageAccess::ReadWrite;
    case Access::Undeclared:
    case Access::Unreadable:
    case Access::Revoked:
        break;
    }
    return SimPageAccess::None;
}

// Pages of the system's own, null when the system gives none.
std::uint8_t* Arena() {
    static std::uint8_t* const arena = SimAllocatePages(PageCount);
    return arena;
}

std::uint32_t Code3(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 16 | std::uint32_t{at[1]} << 8 | at[2];
}

std::uint64_t ArenaAddress(std::uint32_t offset) {
    return reinterpret_cast<std::uint64_t>(Arena()) + offset % ArenaSize;
}

std::uint64_t WordOf(std::uint32_t code) {
    switch (code >> 21) {
    case 0:
        return 0;
    case 1:
    case 2:
    case 3:
    case 4:
        return ArenaAddress(code);
    case 5:
        return code & 0xFF;
    case 6:
        return 0xFFFF000000000000 | code;
    default:
        return std::uint64_t{code} << 40;
    }
}

Access AccessOf(std::uint8_t code) {
    const int value = code & 7;
    return value > 5 ? Access::ReadWrite : static_cast<Access>(value);
}

// What the memory map says of the page: revoked pages still look readable and writable.
bool DeclaredReadable(Access access) {
    return access != Access::Undeclared && access != Access::Unreadable;
}
bool DeclaredWritable(Access access) {
    return access == Access::ReadWrite || access == Access::Revoked || access == Access::WriteRevoked;
}

// The pages' access in the current input, for the guard's watch.
Access PageAccess[PageCount];

// A guarded access may fault only where the map said yes and the page said no.
[[maybe_unused]] void WatchGuardedFault(std::uintptr_t address) {
    const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(Arena());
    Check(offset < ArenaSize);
    const Access access = PageAccess[offset / PageSize];
    Check(access == Access::Revoked || access == Access::WriteRevoked);
}

bool InstallGuard() {
    Platform::InstallFaultGuard();
#ifndef _WIN32
    // Natively the simulated guard tells of each fault it turns into a failed read.
    SimPlatform::SetGuardedFaultWatch(WatchGuardedFault);
#endif
    return true;
}

// The bytes of every page the plugin could read, for comparing before and after.
std::vector<std::uint8_t> Snapshot(const Access (&access)[PageCount]) {
    std::vector<std::uint8_t> bytes(ArenaSize, 0);
    for (std::size_t page = 0; page < PageCount; ++page) {
        if (access[page] == Access::ReadOnly || access[page] == Access::ReadWrite ||
            access[page] == Access::WriteRevoked) {
            std::memcpy(&bytes[page * PageSize], Arena() + page * PageSize, PageSize);
        }
    }
    return bytes;
}

// The only write allowed is bit 7 of one 32-bit word: one byte differs, by that bit. Answers
// whether it did.
bool CheckOnlyThePermissionBitChanged(const std::vector<std::uint8_t>& before,
                                      const std::vector<std::uint8_t>& after) {
    std::size_t changed = 0;
    for (std::size_t page = 0; page < PageCount; ++page) {
        const std::size_t start = page * PageSize;
        if (std::memcmp(&before[start], &after[start], PageSize) == 0) {
            continue;
        }
        for (std::size_t i = start; i < start + PageSize; ++i) {
            if (before[i] != after[i]) {
                Check(after[i] == (before[i] | 0x80));
                ++changed;
            }
        }
    }
    Check(changed <= 1);
    return changed == 1;
}

void CheckList(const VehicleWeaponList& list) {
    Check(list.size() <= 21);
    for (const VehicleWeaponEntry& entry : list) {
        Check(entry.weaponHash != 0);
        Check(entry.isCannon == IsCannonWeapon(entry.weaponHash));
        Check(entry.firingPatternHash ==
              (entry.isCannon ? ExpectedCannonFiringPattern : ExpectedRocketFiringPattern));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Header = PageCount + 2 + 2 + 3 + 3 * PoolSize + 1;
    if (size < Header || Arena() == nullptr) {
        return 0;
    }
    SimProtectPages(Arena(), PageCount, SimPageAccess::ReadWrite);
    std::memset(Arena(), 0, ArenaSize);
    const std::size_t wordCount = (size - Header) / 3;
    for (std::size_t word = 0; wordCount > 0 && word < ArenaSize / 8; ++word) {
        const std::uint64_t value = WordOf(Code3(data + Header + 3 * (word % wordCount)));
        std::memcpy(Arena() + 8 * word, &value, sizeof value);
    }

    static const bool guarded = InstallGuard();
    Check(guarded);
    Access access[PageCount];
    SimPlatform::Reset();
    for (std::size_t page = 0; page < PageCount; ++page) {
        access[page] = AccessOf(data[page]);
        PageAccess[page] = access[page];
        std::uint8_t* base = Arena() + page * PageSize;
        SimProtectPages(base, 1, ProtectionOf(access[page]));
        if (access[page] != Access::Undeclared) {
            SimPlatform::AddRegion(base, PageSize, DeclaredReadable(access[page]),
                                   DeclaredWritable(access[page]));
        }
    }

    // The resolver is the stand-in image's routine, in code that may run.
    SimPlatform::AddCodeRegion(HostImageResolver, 64);

    const std::uint8_t* fields = data + PageCount;
    const auto offsetOf = [](const std::uint8_t* at) {
        return static_cast<std::int32_t>(static_cast<std::int16_t>(at[0] << 8 | at[1]));
    };
    // Never 0, so that the accessors do not search: there is no image to search.
    const std::int32_t permissionOffset = offsetOf(fields);
    const std::int32_t blockOffset = offsetOf(fields + 2);
    const std::uint32_t tableCode = Code3(fields + 4);
    ResetProbeState();
    ProbeCache.resolver = HostImageResolver;
    ProbeCache.resolverSearched = true;
    ProbeCache.rappelFlagOffset = permissionOffset != 0 ? permissionOffset : 1;
    ProbeCache.weaponBlockOffset = blockOffset != 0 ? blockOffset : 1;
    ProbeCache.weaponInfoTableAddress =
        tableCode == 0 ? nullptr : reinterpret_cast<const std::uint8_t*>(ArenaAddress(tableCode));

    static void* objects[PoolSize];
    for (std::size_t i = 0; i < PoolSize; ++i) {
        objects[i] = reinterpret_cast<void*>(WordOf(Code3(fields + 7 + 3 * i)));
    }
    static HostEntityPool pool;
    pool = {PoolSize, 0, objects};
    HostImageEntityPool = &pool;
    const std::int32_t handle = static_cast<std::int8_t>(fields[7 + 3 * PoolSize]) % 6;

    // Each reader's answer agrees with what it did: a stop before the end changed nothing.
    const std::vector<std::uint8_t> before = Snapshot(access);
    const RappelPermissionStep permission = Stepwise::ForceRappelPermission(handle);
    const bool changed = CheckOnlyThePermissionBitChanged(before, Snapshot(access));
    Check(permission == RappelPermissionStep::Written || !changed);

    Check((Stepwise::FillWeaponInfoRegistry() == WeaponInfoRegistryStep::Filled) ==
          !IsWeaponInfoRegistryEmpty());
    VehicleWeaponList list;
    const VehicleWeaponListStep listing = Stepwise::BuildVehicleWeaponList(handle, list);
    Check(listing == VehicleWeaponListStep::Listed || list.empty());
    CheckList(list);
    return 0;
}
