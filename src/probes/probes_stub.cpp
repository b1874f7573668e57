/*
 * Answers the probe calls without touching host memory; filling enters nothing, so the registry
 * stays empty unless a caller inserts into it directly.
 */
#include "probes/pattern_scanner.h"
#include "probes/probe_cache.h"
#include "probes/rappel_permission.h"
#include "probes/vehicle_weapon_list.h"
#include "probes/weapon_info_registry.h"

ProbeCacheState ProbeCache;
std::unordered_map<std::uint32_t, bool> WeaponInfoRegistry;
void ForceRappelPermission(std::int32_t /*vehicleHandle*/) {}
void FillWeaponInfoRegistry() {}
// False even for a hash entered in the registry, which is not consulted here.
bool IsCannonWeapon(std::uint32_t /*weaponHash*/) { return false; }
bool IsWeaponInfoRegistryEmpty() { return WeaponInfoRegistry.empty(); }
VehicleWeaponList BuildVehicleWeaponList(std::int32_t /*helicopterHandle*/) { return {}; }
