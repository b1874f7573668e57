// The demo's telling of a flight: what the player would see and what the helicopter does, one
// line per event, with the world time. It reads the simulated world's event log, which also
// holds the on-screen texts and the scene's own actions.
#pragma once

#include <string>

// Narration is off until this is called with true (the host executable's --narrate); while off,
// every other call prints nothing.
void StartNarration(bool on);
bool IsNarrating();

// Prints what the demo shows and how to read it; the world's events are told from here on, so
// that the building of the scene is left out.
void NarrateOpening();

// Prints a line of the story's own, not an event of the world (an aside in brackets).
void NarrateAside(const std::string& text);

// Prints the world's log entries that have not been told yet.
void NarrateWorldEvents();

// Prints HeliCrew.log as the plugin wrote it in the current directory, line by line.
void NarrateHeliCrewLog();
