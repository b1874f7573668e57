// A helicopter's vehicle weapons, read out of host memory in the order of its weapon slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probes/bounded_list.h"

inline constexpr std::uint32_t CannonFiringPattern = 0x914E786F;
inline constexpr std::uint32_t RocketFiringPattern = 0xE2CA3A71;

struct VehicleWeaponEntry {
    std::uint32_t weaponHash;
    bool isCannon;
    std::uint32_t firingPatternHash; // CannonFiringPattern for cannons, else RocketFiringPattern
};

// Where a vehicle's weapon block keeps its slot pointers, one after the other, and their count.
inline constexpr std::int64_t WeaponBlockSlotsOffset = 104;
inline constexpr std::int64_t WeaponBlockCountOffset = 276;
// The slot pointers that fit between the two: a larger count is not a count of slots.
inline constexpr std::size_t MaxVehicleWeapons =
    static_cast<std::size_t>((WeaponBlockCountOffset - WeaponBlockSlotsOffset) / 8);

// Held in place, so that building and replacing a list never asks for memory.
using VehicleWeaponList = BoundedList<VehicleWeaponEntry, MaxVehicleWeapons>;

// One entry per readable slot with a plausible weapon-info link and a nonzero hash, classed
// by the registry. Empty when a pattern was not found, the handle resolves to nothing (or the
// resolver found is not code that can run), or the weapon block cannot be read. At most the
// 21 slots that fit in the block are read (stepwise_readers.h tells where an empty list stopped).
VehicleWeaponList BuildVehicleWeaponList(std::int32_t helicopterHandle);
