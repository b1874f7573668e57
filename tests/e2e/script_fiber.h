// The script context a script hook gives the plugin: the registered entry runs on a fiber of
// its own, and every scriptWait switches back to the host's fiber until the wait's wake frame
// has come. The host thus runs its frames, and the world, between the script's slices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One run of the script between two of its waits.
struct ScriptSlice {
    std::uint64_t frame;    // the world frame it ran in
    std::size_t traceBegin; // its host commands and its closing wait: SimHost.trace[begin, end)
    std::size_t traceEnd;
    double wallMicroseconds; // real time, from the switch to the script until it waited again
};

struct ScriptFiberState {
    void* hostFiber = nullptr;
    void* scriptFiber = nullptr;
    std::uint64_t wakeFrame = 0;
    bool entryReturned = false; // the entry is meant never to return
    std::vector<ScriptSlice> slices;
};

extern ScriptFiberState ScriptFiber;

// Makes the calling thread the host's fiber (once per process), gives the registered script
// entry a fiber of its own, due in the current frame, and installs the wait handler. False
// when no script is registered.
bool StartScript();

// One host frame: the script's slice when its wait is over (never after it was unregistered),
// then the world steps one frame. sleepMs of real time pass after the frame (0: none).
void RunFrame(std::uint32_t sleepMs = 0);
void RunFrames(std::uint64_t count, std::uint32_t sleepMs = 0);

// Runs frames until `done` answers true after a frame, or `limit` frames have run. Answers
// whether `done` came true.
bool RunFramesUntil(bool (*done)(), std::uint64_t limit, std::uint32_t sleepMs = 0);

// Drops the script's fiber for good, as a script hook does once the script is unregistered;
// the wait it was suspended in never returns.
void StopScript();
