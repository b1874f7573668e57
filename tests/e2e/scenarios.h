// The end-to-end scenarios. Each loads the real HeliCrew.asi into this host, plays its part of
// the game and makes its checks (e2e_checks.h); main prints the tally and exits with it.
#pragma once

// Registration with the plugin's own module handle, one tick per frame, unregistration.
void RunLifecycleScenario();
// The log in the current directory, from the settings file beside the plugin: the release's,
// one with a byte-order mark, none, and two very large ones.
void RunSettingsScenario();
// The settings file rewritten and removed while the game runs: what the log says, what the
// player is told, which rappel control serves, and that an unchanged file is never read again.
void RunSettingsChangeScenario();
// The settings read and the log written from folders named in other scripts, or very long.
void RunPathsScenario();
// The memory probes inside this very executable's image.
void RunProbesScenario();
// The plugin's allocations counted through its heap imports, then refused.
void RunAllocationsScenario();
// A game version without two of the code patterns: what the log and the screen tell the player.
void RunUnsupportedScenario();
// Pages switching between readable and no-access under the plugin, on a host thread, while it
// serves a rappel request, a pilot set-up and a weapon-list build, run after run.
void RunHammerScenario();
// A whole flight: three deployments (the last with the player riding as a passenger of a
// helicopter that has its own pilot), the pilot commands, the prompts. While narrating
// (narration.h, the demo), it also tells the story of the flight, one line per event, then the
// plugin's log and the timing report.
void RunFlightScenario();
