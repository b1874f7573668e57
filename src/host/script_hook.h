// The six functions of ScriptHookV.dll. HeliCrew.asi imports them under their decorated names
// (ScriptHookV.def); the simulated host of the tests defines them under these plain names.
#pragma once

#include <cstdint>

extern "C" {
// Registers the module's script entry; the script hook starts it in its script context.
void scriptRegister(void* module, void (*entry)());
// Ends the module's script.
void scriptUnregister(void* module);
// Yields to the host for at least the given time; 0 means until the next frame.
void scriptWait(std::uint32_t milliseconds);
// One host command: nativeInit, one nativePush64 per argument, nativeCall. The result area
// that nativeCall returns is valid until the next nativeInit.
void nativeInit(std::uint64_t hash);
void nativePush64(std::uint64_t word);
std::uint64_t* nativeCall();
}
