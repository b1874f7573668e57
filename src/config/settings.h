// The settings file beside the plugin and the log it writes at every start.
#pragma once

// The start-up step of the script: opens the log (the module's file name with the extension
// "log", in the current directory, emptied first), writes its header, reads the four key
// bindings from the settings file (the module's path with the extension "ini") into
// KeyBindings and logs each by name. Then it logs the release, the settings file's full path
// and whether it was read, and, for each binding whose number was not taken from the file,
// why and which value it keeps; every line is flushed at once. It also forgets which parts of
// the game an earlier start logged as missing. Any folder works, whatever script its name is
// written in and however long its path. The settings text ends at the file's end or at its
// first Ctrl-Z byte, as a Windows text file does, and a UTF-8 byte-order mark before it is
// skipped.
// Never fails and never stops the script: a settings file that is missing or unreadable
// leaves the bindings as they were, bad values become 0 or the nearest 32-bit limit, a log
// that cannot be opened drops its lines, and a module path that the platform cannot give
// names no file at all. Only the first start in a process writes the log; a later start finds
// it open, drops its own lines and still reads the bindings.
// module: the plugin's own module handle, the one the DLL entry received.
void LoadSettings(void* module);
