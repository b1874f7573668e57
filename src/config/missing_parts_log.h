// The parts of the host game that the plugin reads in the game's memory, and the log line for a
// part that this game does not have (after an update of the game, most likely), with what the
// player loses without it. Which stops of the readers mean that a part is missing is decided in
// crew/missing_parts.h, which calls this.
#pragma once

enum class GamePart {
    EntityLookup,     // the game's routine that finds a vehicle's object
    RappelPermission, // where a helicopter keeps its rappel permission
    WeaponInfoTable,  // the game's descriptions of its weapons, which tell cannons from rockets
    WeaponList,       // where a helicopter keeps its weapons
    Count,
};

// "not found in this game: <part>; <what the player loses>", once per start for each part: a
// later call for the same part writes nothing. A part outside the list writes nothing.
void LogNotInThisGame(GamePart part);

// Forgets which parts were logged, so that the next start tells them afresh. The start-up step
// calls it.
void ForgetPartsNotInThisGame();
