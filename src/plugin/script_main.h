// The script entry the DLL registers with the script hook.
#pragma once

// The plugin's own module handle, as the DLL entry received it.
extern void* PluginModule;

// Installs the fault guard for host memory reads, reads the settings once, lets this start tell
// the player once that the game version is not supported, then runs OnTick and scriptWait(0)
// for ever.
void ScriptMain();
