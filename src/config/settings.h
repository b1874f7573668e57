// The settings file beside the plugin and the log it writes at every start.
#pragma once

// The start-up step of the script: opens the log (named after the module, in the current
// directory), writes its header, reads the four key bindings from the settings file (the
// module's path with the extension "ini") into KeyBindings and logs each by name. Never
// fails: a missing or unreadable file only changes what is read or written, and a module
// path that is no valid file-system text names no file at all.
// module: the plugin's own module handle, the one the DLL entry received.
void LoadSettings(void* module);
