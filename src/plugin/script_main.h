// The script entry the DLL registers with the script hook.
#pragma once

// The plugin's own module handle, as the DLL entry received it.
extern void* PluginModule;

// Reads the settings once, then runs OnTick and scriptWait(0) for ever.
void ScriptMain();
