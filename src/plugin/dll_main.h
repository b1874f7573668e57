// The DLL entry point: registers the script on load; unregisters it and removes the fault guard
// on unload.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ProcessDetach = 0;
inline constexpr std::uint32_t ProcessAttach = 1;

// Always 1 (TRUE). Calls no host command, opens no file and never waits.
extern "C" int DllMain(void* module, std::uint32_t reason, void* reserved);
