// The simulated script hook: what the plugin registered, every host command it ran (decoded),
// every wait, and every breach of the call protocol. The world (world.h) answers the commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command_catalogue.h"

// One entry of the trace: a host command with its argument words, or a scriptWait.
struct TraceEntry {
    const CommandInfo* command; // null for a wait
    std::vector<std::uint64_t> args;
    std::vector<std::string> texts; // copies of the text arguments, in argument order
    std::uint32_t waitMs;           // for a wait
    std::uint64_t timeMs;           // world time when it was issued
    std::uint64_t result;           // word 0 of the result area after the call
};

struct SimHostState {
    void* registeredModule = nullptr;
    void (*registeredEntry)() = nullptr;
    int registerCount = 0;
    int unregisterCount = 0;
    void* unregisteredModule = nullptr;
    std::vector<TraceEntry> trace;
    std::vector<std::string> protocolErrors;
    // While set, scriptWait hands control to it instead of running the frames in place.
    void (*waitHandler)(std::uint32_t milliseconds) = nullptr;
    // Natively: a scriptWait after this many frames ends the running script (SimScriptStopped).
    std::uint64_t stopAtFrame = UINT64_MAX;
};

extern SimHostState SimHost;

// How deep the simulated host is inside a call of the plugin's (the script hook's functions,
// and the frames that scriptWait runs): what is allocated meanwhile is the host's, not the
// plugin's (tests/sim/plugin_allocations.h).
extern int SimHostCallDepth;
struct SimHostCall {
    SimHostCall() { ++SimHostCallDepth; }
    ~SimHostCall() { --SimHostCallDepth; }
    SimHostCall(const SimHostCall&) = delete;
    SimHostCall& operator=(const SimHostCall&) = delete;
};

// Thrown natively by scriptWait when the test's frame budget is spent, to end ScriptMain.
struct SimScriptStopped {};

// Clears registration, trace and errors (the world is reset separately).
void SimHostReset();

// Runs the registered script entry natively until `frames` frames have passed, then returns.
void SimRunScript(std::uint64_t frames);

// The argument words of a traced command, decoded.
std::int32_t TraceInt(const TraceEntry& entry, std::size_t index);
float TraceFloat(const TraceEntry& entry, std::size_t index);

// A one-line rendering such as SET_PED_INTO_VEHICLE(7, 3, 1) or scriptWait(300).
std::string FormatTraceEntry(const TraceEntry& entry);
// How it renders a float (%g) and a hash (0x%08X), for tests that spell out expected entries.
std::string FormatTraceFloat(float value);
std::string FormatTraceHash(std::uint32_t value);
// The names of the traced commands (and "scriptWait(ms)") from index `from` on.
std::vector<std::string> TraceNames(std::size_t from = 0);
// The traced entries of one command.
std::vector<TraceEntry> TraceOf(const char* commandName);

// Supplied by the world: runs a validated command. args are the pushed words; the result
// area has room for 4 words and is zeroed before the call.
void WorldRunCommand(const CommandInfo& command, const std::uint64_t* args, std::uint64_t* result);
// Supplied by the world: advances the world by one frame.
void WorldStepFrame();
// Supplied by the world: the current world time and frame number.
std::uint64_t WorldTimeMs();
std::uint64_t WorldFrame();
// Supplied by the world: the frame in which a wait of `milliseconds` started now would end.
std::uint64_t WorldWakeFrame(std::uint32_t milliseconds);
