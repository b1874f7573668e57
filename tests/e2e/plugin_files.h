// The plugin's file calls, watched from outside: after the load, the plugin's import-table
// entries for msvcrt.dll's _wfopen and fread and KERNEL32.dll's GetFileAttributesExW are
// pointed at wrappers of this host's, which count each call and pass it on. So a scenario
// tells how often the real plugin looked at its settings file, opened it and read from a file.
#pragma once

#include <cstddef>

struct PluginFileCalls {
    std::size_t settingsLooks; // GetFileAttributesExW of a path ending in "HeliCrew.ini"
    std::size_t settingsOpens; // _wfopen of such a path
    std::size_t reads;         // fread of any file: the plugin reads no other file
};

extern PluginFileCalls PluginFiles;

// Redirects the loaded plugin's entries and counts from zero. Answers whether all three were
// found and redirected. Call it again after every load.
bool RedirectPluginFileCalls(void* plugin);
