// Which of the host's weapons are cannons, indexed once from the host's weapon-info table.
#pragma once

#include <cstdint>
#include <unordered_map>

// Weapon hash -> isCannon, for every weapon of the cannon or the rocket class. Entries are
// added or overwritten, never removed.
extern std::unordered_map<std::uint32_t, bool> WeaponInfoRegistry;

// Enters every indexed record of the host's table; a later record with the same hash wins.
// Leaves the registry unchanged when the table is not found or cannot be read; unreadable
// or null records are skipped.
void FillWeaponInfoRegistry();
// The stored flag, or false for a hash without an entry.
bool IsCannonWeapon(std::uint32_t weaponHash);
bool IsWeaponInfoRegistryEmpty();
