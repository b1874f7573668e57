// The plugin's heap calls, watched from outside: after the load, the plugin's import-table
// entries for msvcrt.dll's malloc, calloc, realloc, _strdup and free are pointed at wrappers of
// this host's, which count every allocation and, on demand, refuse them all (answer null), as
// a game whose memory is exhausted does. The plugin links its C++ runtime in, so its operator
// new comes through here too.
#pragma once

#include <cstddef>

#include "allocation_ledger.h"

// The account of the plugin's heap calls (tests/sim/allocation_ledger.h): a scenario sets
// `refusing` and reads `refused` directly.
extern AllocationLedger PluginHeap;

// Redirects the loaded plugin's entries, parsing its image's import directory by hand.
// Answers how many of the five entries it found and redirected (a plugin need not import all).
// Call it again after every load; the wrappers call through to the real functions.
std::size_t RedirectPluginHeapCalls(void* plugin);
// Whether `name` (malloc, free, ...) was among the entries redirected by the last call.
bool PluginHeapCallRedirected(const char* name);

// Counting from zero; StopCounting answers the allocations since StartCounting.
void StartCountingPluginAllocations();
std::size_t StopCountingPluginAllocations();
