// Views of the simulated host's trace (SimHost.trace) for the scenarios' checks: ranges of it,
// such as one script slice, searched and rendered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

// A host command as FormatTraceEntry renders it, for the expected side of a check:
// CallText("SET_PED_INTO_VEHICLE", {Int(7), Int(3), Int(1)}) is "SET_PED_INTO_VEHICLE(7, 3, 1)".
std::string CallText(const char* name, std::initializer_list<std::string> arguments);
std::string Int(std::int64_t value);
std::string Flt(float value);          // as %g
std::string Hash(std::uint32_t value); // as 0x%08X
inline const std::string Var = "&var"; // the address of a variable

// Looks for the expected entries, rendered, in this order (others may lie between them) in
// SimHost.trace from `from` on. An expected text that ends in '*' matches any entry that
// begins with the rest. Answers an empty text when all were found, with `end` just past the
// last one; otherwise what was missing, after what, and what came instead.
std::string MissingInOrder(std::size_t from, const std::vector<std::string>& expected, std::size_t& end);
