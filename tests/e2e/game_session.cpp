/*
 * Loads the script hook library and the plugin into the test process and keeps their handles and
 * the plugin's address range in one shared session object. StartGame runs the steps in order and
 * stops at the first that fails; StopGame undoes the plugin's part, while the script hook stays
 * loaded. File names are resolved against the executable's folder, and each path is converted
 * between UTF-8 and UTF-16 at the system call.
 */
#include "game_session.h"

#include <cstdio>
#include <cstring>

#include "e2e_checks.h"
#include "host/script_hook.h"
#include "host_filler.h"
#include "host_image.h"
#include "script_fiber.h"
#include "script_hook_stand_in.h"
#include "windows_api.h"
#include "world.h"

GameSession Game;

namespace {

// Any path the system allows.
constexpr std::uint32_t PathCapacity = 32768;
constexpr std::uint32_t Utf8CodePage = 65001;

// Keeps the last separator, so a file name can be appended directly: "C:\Game\host.exe" gives
// "C:\Game\". A path without a separator gives an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Looked up on the first call and then kept in the session.
const std::string& GameFolder() {
    if (Game.gameFolder.empty()) {
        Game.gameFolder = FolderOf(ModulePath(nullptr));
    }
    return Game.gameFolder;
}

// The simulated host's own functions (tests/sim/script_hook_sim.cpp), under their plain names.
const ScriptHookFunctions SimulatedHost = {scriptRegister, scriptUnregister, scriptWait,
                                           nativeInit,     nativePush64,     nativeCall};

} // namespace

std::wstring WidePath(const std::string& path) {
    // A UTF-8 text never needs more UTF-16 units than it has bytes; the extra one holds the
    // terminator, which the returned count includes and the resize drops.
    std::wstring wide(path.size() + 1, L'\0');
    const int units =
        MultiByteToWideChar(Utf8CodePage, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<std::size_t>(units - 1) : 0);
    return wide;
}

std::string Utf8Path(const std::wstring& path) {
    // One UTF-16 unit takes at most three UTF-8 bytes; a surrogate pair takes four for its two
    // units, so it fits as well.
    std::string text(3 * path.size() + 1, '\0');
    const int bytes = WideCharToMultiByte(Utf8CodePage, 0, path.c_str(), -1, text.data(),
                                          static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(bytes > 0 ? static_cast<std::size_t>(bytes - 1) : 0);
    return text;
}

std::string ModulePath(void* module) {
    std::wstring path(PathCapacity, L'\0');
    path.resize(GetModuleFileNameW(module, path.data(), PathCapacity));
    return Utf8Path(path);
}

std::string GameFile(const char* name) {
    return GameFolder() + name;
}

std::string CurrentFolder() {
    std::wstring path(PathCapacity, L'\0');
    path.resize(GetCurrentDirectoryW(PathCapacity, path.data()));
    std::string folder = Utf8Path(path);
    // A drive's root, such as "C:\", already comes with its backslash.
    if (!folder.empty() && folder.back() != '\\') {
        folder += '\\';
    }
    return folder;
}

bool ConnectScriptHook() {
    const std::string path = GameFile("ScriptHookV.dll");
    Game.scriptHook = LoadLibraryW(WidePath(path).c_str());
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
    // Copying the bytes turns the generic procedure pointer into the typed one without a cast
    // between function types; the assertion above guarantees equal sizes.
    std::memcpy(&connectRoutine, &connect, sizeof connectRoutine);
    connectRoutine(&SimulatedHost);
    return true;
}

bool LoadPlugin() {
    return LoadPluginFrom(GameFile("HeliCrew.asi"));
}

bool LoadPluginFrom(const std::string& path) {
    Game.plugin = LoadLibraryW(WidePath(path).c_str());
    if (Game.plugin == nullptr) {
        std::printf("  FAIL  cannot load %s (error %u)\n", path.c_str(), GetLastError());
        return false;
    }
    WinModuleInformation info{};
    K32GetModuleInformation(GetCurrentProcess(), Game.plugin, &info, sizeof info);
    // Set only after LoadLibraryW returns, so during a first load IsInPluginImage still answers
    // false.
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
    // Reported first, before the reset replaces the world they arose in.
    ReportHostFaults();
    WorldReset();
    WorldAttachHostImage(&HostImageEntityPool, &HostImageWeaponInfoTable);
}

bool StartGame() {
    if (!ProtectFillerPage()) {
        std::printf("  FAIL  cannot make the filler page unreadable (error %u)\n", GetLastError());
        return false;
    }
    // The hook must be connected first, because the plugin registers its script while it loads.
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
    // The plugin goes first, so its script's fiber still exists while DllMain unregisters the
    // script.
    const bool freed = UnloadPlugin();
    StopScript();
    return freed;
}

bool IsInPluginImage(const void* address) {
    const auto* byte = static_cast<const std::uint8_t*>(address);
    return Game.pluginBase != nullptr && byte >= Game.pluginBase && byte < Game.pluginBase + Game.pluginSize;
}
