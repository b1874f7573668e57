// The per-frame routine of the script loop.
#pragma once

// Reads the player's ped and vehicle, runs the pilot commands while a helicopter is active,
// else the rappel request while the player sits in a vehicle, and ends with the periodic
// help prompt unless the branch asked to end the tick at once. Then, once a second at most, it
// looks whether the settings file changed; when it was read again, the notice "HeliCrew
// settings read again" tells the player.
void OnTick();
