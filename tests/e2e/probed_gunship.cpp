/*
 * Prepares the gunship in the simulated world, and cycles its weapons by scheduling control
 * releases ahead of time and then running frames past them.
 */
#include "probed_gunship.h"

#include "game_settings.h"
#include "script_fiber.h"
#include "world.h"

ProbedGunship BuildProbedGunship() {
    ProbedGunship gunship{};
    gunship.heli = WorldCreateVehicle("sim_heli_gunship", SimVector{100.0f, 200.0f, 60.0f}, 10.0f);
    WorldSeatPed(World.playerPed, gunship.heli, WorldDriverSeat);
    WorldSetRappelPermission(gunship.heli, false);
    gunship.rappelPermissionWordBefore = WorldRappelPermissionWord(gunship.heli);
    WorldAddVehicleWeapon(gunship.heli, "heli_cannon");
    WorldAddVehicleWeapon(gunship.heli, "heli_rockets", false);
    WorldAddVehicleWeapon(gunship.heli, "heli_homing_rockets");
    WorldReleaseControl(RappelBinding.control, 200);
    return gunship;
}

void ChangeWeapons(int times) {
    const std::uint64_t start = World.timeMs;
    for (int i = 1; i <= times; ++i) {
        WorldReleaseControl(WeaponChangeBinding.control, start + 300 * static_cast<std::uint64_t>(i));
    }
    // Four changes are scheduled at 300, 600, 900 and 1200 ms after the start and get 4 * 30 + 30
    // = 150 frames; the last 30 leave time for the final one.
    RunFrames(static_cast<std::uint64_t>(times) * 30 + 30);
}
