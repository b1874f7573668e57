/*
 * Relays script-hook calls through one table of routines, which StandInConnect replaces as a
 * whole; each forwarder checks its own pointer at the time of the call.
 */
#include "script_hook_stand_in.h"

#include <cstring>

namespace {

ScriptHookFunctions Host{};

// Room for a vector result, like the host's own result area.
std::uint64_t UnconnectedResult[4];

} // namespace

extern "C" {

void StandInConnect(const ScriptHookFunctions* functions) {
    Host = functions != nullptr ? *functions : ScriptHookFunctions{};
}

void ForwardScriptRegister(void* module, void (*entry)()) {
    if (Host.scriptRegister != nullptr) {
        Host.scriptRegister(module, entry);
    }
}

void ForwardScriptUnregister(void* module) {
    if (Host.scriptUnregister != nullptr) {
        Host.scriptUnregister(module);
    }
}

void ForwardScriptWait(std::uint32_t milliseconds) {
    if (Host.scriptWait != nullptr) {
        Host.scriptWait(milliseconds);
    }
}

void ForwardNativeInit(std::uint64_t hash) {
    if (Host.nativeInit != nullptr) {
        Host.nativeInit(hash);
    }
}

void ForwardNativePush64(std::uint64_t word) {
    if (Host.nativePush64 != nullptr) {
        Host.nativePush64(word);
    }
}

std::uint64_t* ForwardNativeCall() {
    if (Host.nativeCall != nullptr) {
        return Host.nativeCall();
    }
    // Cleared on each call, not just once, because the caller receives a writable pointer and may
    // have changed the area since. A later unconnected call reuses the same storage.
    std::memset(UnconnectedResult, 0, sizeof UnconnectedResult);
    return UnconnectedResult;
}

} // extern "C"
