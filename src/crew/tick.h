// The per-frame routine of the script loop, and what each of its branches tells it.
#pragma once

// What a branch of the frame tick (the pilot commands, the rappel request) tells the tick when it
// returns.
enum class TickEnd {
    AfterPrompt, // the tick goes on to its periodic help prompt
    Now,         // the tick ends at once, without its prompt: a prompt that was due comes later
};

// Reads the player's ped and vehicle, runs the pilot commands while a helicopter is active,
// else the rappel request while the player sits in a vehicle, and ends with the periodic
// help prompt unless the branch asked to end the tick at once. Then, once a second at most, it
// looks whether the settings file changed; when it was read again, the notice "HeliCrew
// settings read again" tells the player.
void OnTick();
