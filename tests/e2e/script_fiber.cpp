/*
 * Runs the host and the script alternately on one thread by switching fibers. StartScript must
 * come first; RunFrame then enters the script through RunScriptSlice when ScriptIsDue allows it,
 * and WaitOnScriptFiber brings control back after noting the frame to wake in. Both sides share
 * ScriptFiber, where each slice is recorded with its trace range and duration.
 */
#include "script_fiber.h"

#include "sim_host.h"
#include "windows_api.h"

ScriptFiberState ScriptFiber;

namespace {

// Large enough for the plugin's deepest tick; a real script hook gives its scripts about this.
constexpr std::size_t ScriptStackBytes = 1024 * 1024;

void __stdcall ScriptFiberRoutine(void* /*parameter*/) {
    SimHost.registeredEntry();
    // A fiber routine must not return: that would end the whole thread.
    ScriptFiber.entryReturned = true;
    for (;;) {
        SwitchToFiber(ScriptFiber.hostFiber);
    }
}

// Runs on the script's fiber. The wake frame is stored before the switch, because whatever follows
// the switch runs only once the script is resumed.
void WaitOnScriptFiber(std::uint32_t milliseconds) {
    ScriptFiber.wakeFrame = WorldWakeFrame(milliseconds);
    SwitchToFiber(ScriptFiber.hostFiber);
}

// At 10,000,000 ticks a second, 25,000 ticks give 2,500 microseconds.
double Microseconds(std::int64_t begin, std::int64_t end) {
    std::int64_t frequency = 1;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end - begin) * 1e6 / static_cast<double>(frequency);
}

bool ScriptIsDue() {
    const bool unregistered =
        SimHost.unregisterCount > 0 && SimHost.unregisteredModule == SimHost.registeredModule;
    return ScriptFiber.scriptFiber != nullptr && !unregistered && !ScriptFiber.entryReturned &&
           WorldFrame() >= ScriptFiber.wakeFrame;
}

void RunScriptSlice() {
    ScriptSlice slice{WorldFrame(), SimHost.trace.size(), 0, 0.0};
    std::int64_t begin = 0;
    std::int64_t end = 0;
    QueryPerformanceCounter(&begin);
    SwitchToFiber(ScriptFiber.scriptFiber);
    QueryPerformanceCounter(&end);
    slice.traceEnd = SimHost.trace.size();
    slice.wallMicroseconds = Microseconds(begin, end);
    ScriptFiber.slices.push_back(slice);
}

} // namespace

bool StartScript() {
    if (SimHost.registeredEntry == nullptr) {
        return false;
    }
    // Kept across restarts: a thread that is already a fiber cannot be converted again.
    if (ScriptFiber.hostFiber == nullptr) {
        ScriptFiber.hostFiber = ConvertThreadToFiber(nullptr);
    }
    ScriptFiber.scriptFiber = CreateFiber(ScriptStackBytes, ScriptFiberRoutine, nullptr);
    ScriptFiber.wakeFrame = WorldFrame();
    ScriptFiber.entryReturned = false;
    SimHost.waitHandler = WaitOnScriptFiber;
    return ScriptFiber.scriptFiber != nullptr;
}

void RunFrame(std::uint32_t sleepMs) {
    if (ScriptIsDue()) {
        RunScriptSlice();
    }
    WorldStepFrame();
    if (sleepMs > 0) {
        Sleep(sleepMs);
    }
}

void RunFrames(std::uint64_t count, std::uint32_t sleepMs) {
    for (std::uint64_t i = 0; i < count; ++i) {
        RunFrame(sleepMs);
    }
}

// The condition is tested only after a frame, so a limit of 0 answers false without asking it.
bool RunFramesUntil(bool (*done)(), std::uint64_t limit, std::uint32_t sleepMs) {
    for (std::uint64_t i = 0; i < limit; ++i) {
        RunFrame(sleepMs);
        if (done()) {
            return true;
        }
    }
    return false;
}

// Call it from the host's fiber, since deleting the running fiber ends its thread. The script's
// stack is dropped without unwinding, so destructors pending there do not run.
void StopScript() {
    if (ScriptFiber.scriptFiber != nullptr) {
        DeleteFiber(ScriptFiber.scriptFiber);
        ScriptFiber.scriptFiber = nullptr;
    }
    SimHost.waitHandler = nullptr;
}
