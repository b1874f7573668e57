// The helicopter that the memory scenarios (probes, hammer) have the plugin read: a gunship the
// player flies low and slowly, its rappel permission bit cleared, carrying a cannon, rockets whose
// slot holds the weapon-info record in its first link, and homing rockets; and the weapon changes
// that cycle through them once the player is down.
#pragma once

#include <cstdint>

struct ProbedGunship {
    std::int32_t heli;
    std::uint32_t rappelPermissionWordBefore; // the host's word, the permission bit cleared
};

// Builds it in a freshly reset world, the player at the controls, and schedules the release of
// the rappel control at 200 ms.
ProbedGunship BuildProbedGunship();

// Releases the weapon-change control `times` times, 300 ms apart, and runs the frames.
void ChangeWeapons(int times);
