#include "probes/vehicle_weapon_list.h"

#include "probes/code_pattern_cache.h"
#include "probes/entity_address.h"
#include "probes/host_memory.h"
#include "probes/stepwise_readers.h"
#include "probes/weapon_info_registry.h"

namespace {

// The fields read on the way from a slot object to its weapon's info record.
constexpr std::int64_t SlotLinkOffset = 24;
constexpr std::int64_t LinkNextOffset = 24;
constexpr std::int64_t HolderWeaponInfoOffset = 64;
// Reading past the slots that fit before the count field would read other fields as slots.
constexpr auto MaxSlots = static_cast<std::int32_t>(MaxVehicleWeapons);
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
    ReadHost(reader, HostOffset(reinterpret_cast<const void*>(weaponInfo), WeaponInfoRecordHashOffset), hash);
    return hash;
}

VehicleWeaponEntry EntryFor(std::uint32_t weaponHash) {
    const bool cannon = IsCannonWeapon(weaponHash);
    return {weaponHash, cannon, cannon ? CannonFiringPattern : RocketFiringPattern};
}

} // namespace

VehicleWeaponListStep Stepwise::BuildVehicleWeaponList(std::int32_t helicopterHandle,
                                                       VehicleWeaponList& list) {
    const std::int32_t blockOffset = GetWeaponBlockOffset();
    const EntityLookup lookup = ResolveEntityAddress(GetResolver(), helicopterHandle);
    if (lookup.step != EntityStep::Found) {
        return ReaderStepOf<VehicleWeaponListStep>(lookup.step);
    }
    if (blockOffset == 0) {
        return VehicleWeaponListStep::BlockOffsetMissing;
    }
    HostMemoryReader reader;
    const void* block = nullptr;
    std::int32_t count = 0;
    if (!ReadHost(reader, HostOffset(lookup.entity, blockOffset), block)) {
        return VehicleWeaponListStep::EntityUnreadable;
    }
    if (block == nullptr) {
        return VehicleWeaponListStep::NoBlock;
    }
    if (!ReadHost(reader, HostOffset(block, WeaponBlockCountOffset), count)) {
        return VehicleWeaponListStep::BlockUnreadable;
    }
    for (std::int32_t i = 0; i < count && i < MaxSlots; ++i) {
        const void* slot = nullptr;
        if (!ReadHost(reader, HostOffset(block, WeaponBlockSlotsOffset + std::int64_t{i} * 8), slot) ||
            slot == nullptr) {
            continue;
        }
        if (const std::uint32_t hash = SlotWeaponHash(reader, slot); hash != 0) {
            list.push_back(EntryFor(hash));
        }
    }
    return VehicleWeaponListStep::Listed;
}

VehicleWeaponList BuildVehicleWeaponList(std::int32_t helicopterHandle) {
    VehicleWeaponList list;
    Stepwise::BuildVehicleWeaponList(helicopterHandle, list);
    return list;
}
