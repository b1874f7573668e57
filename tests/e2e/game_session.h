// The host executable's side of loading: the stand-in ScriptHookV.dll from the executable's
// own folder, connected to the simulated host, and the real HeliCrew.asi from the game folder
// by its full path, as a game loads its script plugins. Paths are UTF-8 text here and go to
// the system through its wide functions, so that a folder may have any name and length.
#pragma once

#include <cstdint>
#include <string>

struct GameSession {
    std::string gameFolder; // the executable's folder, with its trailing backslash (UTF-8)
    void* scriptHook = nullptr;
    void* plugin = nullptr;
    const std::uint8_t* pluginBase = nullptr;
    std::uint32_t pluginSize = 0;
};

extern GameSession Game;

// A UTF-8 path as the wide functions take it, and back.
std::wstring WidePath(const std::string& path);
std::string Utf8Path(const std::wstring& path);

// The full path of a loaded module's file (null: the executable's) as UTF-8 text; empty when the
// system gives none.
std::string ModulePath(void* module);

// The full path of a file in the game folder.
std::string GameFile(const char* name);
// The process's current directory, with its trailing backslash.
std::string CurrentFolder();

// Loads ScriptHookV.dll from the game folder and connects its forwarders to the simulated
// host (tests/sim). Prints the reason and answers false when the library or its connect
// export is missing.
bool ConnectScriptHook();

// LoadLibraryW of the game folder's HeliCrew.asi by full path: its DllMain registers the
// script while this runs. Prints the reason and answers false when the load fails.
bool LoadPlugin();
// The same for a copy of the plugin anywhere, by its full path.
bool LoadPluginFrom(const std::string& path);

// FreeLibrary of the plugin: its DllMain unregisters the script, then its static objects go.
// Answers what FreeLibrary answered; false when no plugin is loaded.
bool UnloadPlugin();

// A fresh world (tests/sim/world.h), attached to the entity pool and the weapon-info table of
// the stand-in image linked into this executable, so that the host routine found by the probes
// resolves the world's entities.
void ResetWorld();

// Everything up to the first frame: the filler's unreadable page, the script hook connected,
// the plugin loaded and its script on its fiber. Prints why and answers false when a step fails.
bool StartGame();

// Unloads the plugin and drops its script's fiber. Answers what FreeLibrary answered.
bool StopGame();

// Whether an address lies inside the loaded plugin's image.
bool IsInPluginImage(const void* address);
