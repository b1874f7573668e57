// Views of the simulated host's trace (SimHost.trace) for the scenarios' checks: ranges of it,
// such as one script slice, searched and rendered.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "script_fiber.h"
#include "sim_host.h"

// The entry names of SimHost.trace[begin, end), waits as "scriptWait(ms)".
std::vector<std::string> TraceNamesIn(std::size_t begin, std::size_t end);
std::vector<std::string> SliceNames(const ScriptSlice& slice);

// How often a command occurs in SimHost.trace[begin, end).
std::size_t CountCommand(std::size_t begin, std::size_t end, const char* name);

// The index of the first entry of a command at or after `from`, or SimHost.trace.size().
std::size_t FindCommandFrom(std::size_t from, const char* name);

// The first `limit` entries of SimHost.trace[begin, end), rendered one after another.
std::string RenderTrace(std::size_t begin, std::size_t end, std::size_t limit = 12);

// The script slice whose trace range holds the entry at `index`, or null.
const ScriptSlice* SliceHolding(std::size_t index);
