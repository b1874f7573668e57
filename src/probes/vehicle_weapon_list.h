// A helicopter's vehicle weapons, read out of host memory in the order of its weapon slots.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr std::uint32_t CannonFiringPattern = 0x914E786F;
inline constexpr std::uint32_t RocketFiringPattern = 0xE2CA3A71;

struct VehicleWeaponEntry {
    std::uint32_t weaponHash;
    bool isCannon;
    std::uint32_t firingPatternHash; // CannonFiringPattern for cannons, else RocketFiringPattern
};

using VehicleWeaponList = std::vector<VehicleWeaponEntry>;

// One entry per readable slot with a plausible weapon-info link and a nonzero hash, classed
// by the registry. Empty when a pattern was not found, the handle resolves to nothing or the
// weapon block cannot be read. At most the 21 slots that fit in the block are read.
VehicleWeaponList BuildVehicleWeaponList(std::int32_t helicopterHandle);
