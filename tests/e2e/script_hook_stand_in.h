// The stand-in ScriptHookV.dll: the plugin imports its six functions under their decorated
// names, and each one only forwards to the simulated host inside the host executable. The host
// hands over the six routines through the one plain export, before it loads any plugin, so that
// the world, the trace and the checks all stay in the executable.
#pragma once

#include <cstdint>

// The simulated host's six functions, as the stand-in forwards to them.
struct ScriptHookFunctions {
    void (*scriptRegister)(void* module, void (*entry)());
    void (*scriptUnregister)(void* module);
    void (*scriptWait)(std::uint32_t milliseconds);
    void (*nativeInit)(std::uint64_t hash);
    void (*nativePush64)(std::uint64_t word);
    std::uint64_t* (*nativeCall)();
};

// The name under which the stand-in exports StandInConnect.
inline constexpr char StandInConnectName[] = "StandInConnect";
using StandInConnectRoutine = void (*)(const ScriptHookFunctions* functions);

extern "C" {
// Copies the table; null disconnects. A routine left null in the table makes its forwarder do
// nothing, and an unconnected nativeCall answers a zeroed result area of its own, so that a
// plugin loaded without a host never faults inside the stand-in.
void StandInConnect(const ScriptHookFunctions* functions);

// The forwarders behind the six decorated exports (script_hook_stand_in.def).
void ForwardScriptRegister(void* module, void (*entry)());
void ForwardScriptUnregister(void* module);
void ForwardScriptWait(std::uint32_t milliseconds);
void ForwardNativeInit(std::uint64_t hash);
void ForwardNativePush64(std::uint64_t word);
std::uint64_t* ForwardNativeCall();
}
