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

// The slot pointers that fit in a vehicle's weapon block, between the slot array at +104 and
// the count at +276: a larger count is not a count of slots.
inline constexpr std::size_t MaxVehicleWeapons = (276 - 104) / 8;

// Held in place, so that building and replacing a list never asks for memory.
using VehicleWeaponList = BoundedList<VehicleWeaponEntry, MaxVehicleWeapons>;

// One entry per readable slot with a plausible weapon-info link and a nonzero hash, classed
// by the registry. Empty when a pattern was not found, the handle resolves to nothing (or the
// resolver found is not code that can run), or the weapon block cannot be read. At most the
// 21 slots that fit in the block are read.
VehicleWeaponList BuildVehicleWeaponList(std::int32_t helicopterHandle);
