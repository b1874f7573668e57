// The demo's telling of a flight: what the player would see and what the helicopter does, one
// line per event, with the world time. It reads the simulated world's event log, which also
// holds the on-screen texts and the scene's own actions.
#pragma once

#include <string>

// Narration is off until this is called with true; while off, every other call prints nothing.
void StartNarration(bool on);
bool IsNarrating();

// Prints a line of the story's own, not an event of the world (an aside in brackets).
void NarrateAside(const std::string& text);

// Prints the world's log entries that have not been told yet.
void NarrateWorldEvents();
