// What the scenarios ask of the simulated world about the plugin's doing: the pilot it made, who
// stands on the ground, whom a pilot keeps the helicopter over, and what has landed.
#pragma once

#include <cstdint>

// The pilot ped the plugin created (the world labels it "pilot"), or 0.
std::int32_t CreatedPilot();

// Whether the ped exists and stands on the ground: neither seated nor on a rope.
bool StandsOnTheGround(std::int32_t ped);
// Whether the player has rappelled and stands on the ground.
bool PlayerIsDown();
// Whether the player is down and some pilot has the mission over them: the deployment's last
// step, so its waits are over and the next tick runs the pilot commands.
bool DeploymentHasEnded();

// Whether the pilot's latest mission keeps the helicopter over the player (mission 10).
bool KeepsHeliOverPlayer(std::int32_t pilot, std::int32_t heli);

// Whether the vehicle exists and stands on the ground.
bool HasLanded(std::int32_t vehicle);
