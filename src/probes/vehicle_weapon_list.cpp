#include "probes/vehicle_weapon_list.h"

#include "probes/entity_address.h"
#include "probes/host_memory.h"
#include "probes/probe_cache.h"
#include "probes/weapon_info_registry.h"

namespace {

// The fields read on the way from a vehicle's weapon block to each weapon's hash.
constexpr std::int64_t BlockSlotsOffset = 104;
constexpr std::int64_t BlockCountOffset = 276;
constexpr std::int64_t SlotLinkOffset = 24;
constexpr std::int64_t LinkNextOffset = 24;
constexpr std::int64_t HolderWeaponInfoOffset = 64;
constexpr std::int64_t WeaponInfoHashOffset = 16;
// Reading past the slots that fit before the count field would read other fields as slots.
constexpr std::int32_t MaxSlots = static_cast<std::int32_t>((BlockCountOffset - BlockSlotsOffset) / 8);
static_assert(MaxSlots == static_cast<std::int32_t>(MaxVehicleWeapons));
// The bounds within which a second link, and a weapon-info pointer, are taken as addresses.
constexpr std::uint64_t MaxSecondLink = 0x1000000000000;
constexpr std::uint64_t MaxWeaponInfo = 0xFFFFFFFFFFFF;

// The weapon hash of one slot object; 0 when the slot holds no weapon that can be read.
std::uint32_t SlotWeaponHash(HostMemoryReader& reader, const void* slot) {
    const void* link = nullptr;
    if (!ReadHost(reader, HostOffset(slot, SlotLinkOffset), link) || link == nullptr) {
        return 0;
    }
    // An unreadable second link reads as 0, like a null one: the first link holds the weapon.
    std::uint64_t next = 0;
    ReadHost(reader, HostOffset(link, LinkNextOffset), next);
    const void* holder = next >= 1 && next <= MaxSecondLink ? reinterpret_cast<const void*>(next) : link;
    std::uint64_t weaponInfo = 0;
    if (!ReadHost(reader, HostOffset(holder, HolderWeaponInfoOffset), weaponInfo) || weaponInfo < 1 ||
        weaponInfo > MaxWeaponInfo) {
        return 0;
    }
    // An unreadable hash stays 0, which leaves the slot out like a zero hash.
    std::uint32_t hash = 0;
    ReadHost(reader, HostOffset(reinterpret_cast<const void*>(weaponInfo), WeaponInfoHashOffset), hash);
    return hash;
}

VehicleWeaponEntry EntryFor(std::uint32_t weaponHash) {
    const bool cannon = IsCannonWeapon(weaponHash);
    return {weaponHash, cannon, cannon ? CannonFiringPattern : RocketFiringPattern};
}

} // namespace

VehicleWeaponList BuildVehicleWeaponList(std::int32_t helicopterHandle) {
    VehicleWeaponList list;
    const std::int32_t blockOffset = GetWeaponBlockOffset();
    const void* resolver = GetResolver();
    if (resolver == nullptr) {
        return list;
    }
    const void* entity = ResolveEntityAddress(resolver, helicopterHandle);
    HostMemoryReader reader;
    const void* block = nullptr;
    std::int32_t count = 0;
    if (entity == nullptr || blockOffset == 0 || !ReadHost(reader, HostOffset(entity, blockOffset), block) ||
        block == nullptr || !ReadHost(reader, HostOffset(block, BlockCountOffset), count)) {
        return list;
    }
    for (std::int32_t i = 0; i < count && i < MaxSlots; ++i) {
        const void* slot = nullptr;
        if (!ReadHost(reader, HostOffset(block, BlockSlotsOffset + std::int64_t{i} * 8), slot) ||
            slot == nullptr) {
            continue;
        }
        if (const std::uint32_t hash = SlotWeaponHash(reader, slot); hash != 0) {
            list.push_back(EntryFor(hash));
        }
    }
    return list;
}
