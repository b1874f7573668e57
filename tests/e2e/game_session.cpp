#include "game_session.h"

#include <cstdio>
#include <cstring>

#include "host/script_hook.h"
#include "host_filler.h"
#include "host_image.h"
#include "script_fiber.h"
#include "script_hook_stand_in.h"
#include "windows_api.h"
#include "world.h"

GameSession Game;

namespace {

constexpr std::uint32_t PathCapacity = 1024;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const std::string& GameFolder() {
    if (Game.gameFolder.empty()) {
        char path[PathCapacity] = {};
        GetModuleFileNameA(nullptr, path, PathCapacity);
        Game.gameFolder = FolderOf(path);
    }
    return Game.gameFolder;
}

// The simulated host's own functions (tests/sim/script_hook_sim.cpp), under their plain names.
const ScriptHookFunctions SimulatedHost = {scriptRegister, scriptUnregister, scriptWait,
                                           nativeInit,     nativePush64,     nativeCall};

} // namespace

std::string GameFile(const char* name) {
    return GameFolder() + name;
}

std::string CurrentFolder() {
    char path[PathCapacity] = {};
    GetCurrentDirectoryA(PathCapacity, path);
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

bool ConnectScriptHook() {
    const std::string path = GameFile("ScriptHookV.dll");
    Game.scriptHook = LoadLibraryA(path.c_str());
    if (Game.scriptHook == nullptr) {
        std::printf("  FAIL  cannot load %s (error %u)\n", path.c_str(), GetLastError());
        return false;
    }
    const WinProcedure connect = GetProcAddress(Game.scriptHook, StandInConnectName);
    if (connect == nullptr) {
        std::printf("  FAIL  %s has no %s export\n", path.c_str(), StandInConnectName);
        return false;
    }
    StandInConnectRoutine connectRoutine;
    static_assert(sizeof connectRoutine == sizeof connect);
    std::memcpy(&connectRoutine, &connect, sizeof connectRoutine);
    connectRoutine(&SimulatedHost);
    return true;
}

bool LoadPlugin() {
    const std::string path = GameFile("HeliCrew.asi");
    Game.plugin = LoadLibraryA(path.c_str());
    if (Game.plugin == nullptr) {
        std::printf("  FAIL  cannot load %s (error %u)\n", path.c_str(), GetLastError());
        return false;
    }
    WinModuleInformation info{};
    K32GetModuleInformation(GetCurrentProcess(), Game.plugin, &info, sizeof info);
    Game.pluginBase = static_cast<const std::uint8_t*>(info.baseOfDll);
    Game.pluginSize = info.sizeOfImage;
    return true;
}

bool UnloadPlugin() {
    if (Game.plugin == nullptr) {
        return false;
    }
    const bool freed = FreeLibrary(Game.plugin) != 0;
    Game.plugin = nullptr;
    return freed;
}

void ResetWorld() {
    WorldReset();
    WorldAttachHostImage(&HostImageEntityPool, &HostImageWeaponInfoTable);
}

bool StartGame() {
    if (!ProtectFillerPage()) {
        std::printf("  FAIL  cannot make the filler page unreadable (error %u)\n", GetLastError());
        return false;
    }
    if (!ConnectScriptHook() || !LoadPlugin()) {
        return false;
    }
    if (!StartScript()) {
        std::printf("  FAIL  HeliCrew.asi registered no script\n");
        return false;
    }
    return true;
}

bool StopGame() {
    const bool freed = UnloadPlugin();
    StopScript();
    return freed;
}

bool IsInPluginImage(const void* address) {
    const auto* byte = static_cast<const std::uint8_t*>(address);
    return Game.pluginBase != nullptr && byte >= Game.pluginBase && byte < Game.pluginBase + Game.pluginSize;
}
