// Pages the plugin reads change under it. Copy-protection layers of real games re-protect pages
// of their own image while the game runs, and a game frees its objects and maps memory again on
// threads of its own. Here a host thread keeps switching pages between readable and no-access:
// execute-read pages of this executable's image (filler that the search crosses, and the page of
// the code patterns, which holds the resolver routine), its read-write data page (the pool slot
// that the resolver reads, the weapon-info table descriptor), and the helicopter's weapon block,
// freed and mapped again. Meanwhile the real HeliCrew.asi, loaded afresh for every run, serves a
// rappel request, sets up a new pilot and builds the weapon list. No run may crash, and every
// result must be correct or "not found".
//
// Whether a free-running switch lands while the search reads, after it asked the memory map and
// before it reads the page, is up to the threads' timing; on one core it often does not. So
// every run first makes one switch in step with the search: a hardware breakpoint of the
// script's thread watches a byte early in the filler, and when the search reads it, the search
// has mapped the filler's first half as readable and has yet to reach a page further on. The
// host thread revokes that page then, the search goes on and meets it, and only then do the
// free-running switches start.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "e2e_checks.h"
#include "firing_patterns.h"
#include "game_session.h"
#include "host_filler.h"
#include "host_image.h"
#include "host_objects_layout.h"
#include "probed_gunship.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "sim_host.h"
#include "sim_pages.h"
#include "trace_views.h"
#include "windows_api.h"
#include "world.h"
#include "world_views.h"

namespace {

constexpr int Runs = 20;
// The weapon block's fields up to its slot count.
constexpr std::size_t BlockBytes = HostObjectsLayout::BlockSlotCount + 4;
// The filler page whose first byte is watched, and the page revoked when the search reads it:
// both before the filler's unreadable middle page, so in the one span that the search maps
// before it reads any of it, and 7 MiB apart, more than the longest guarded chunk (4 MiB): the
// loops read a chunk's quarters side by side, so a page ahead in the watched byte's chunk could
// be read before the watched byte is.
constexpr std::size_t WatchedFillerPage = 256;
constexpr std::size_t AheadFillerPage = 2048;

// Pages the hammer switches: no-access (or freed) for `off` ticks of every `period`, or, for the
// page ahead of the search, once per run in step with it.
struct Target {
    std::uint8_t* begin;
    std::size_t pages;
    std::uint32_t protect; // the readable protection they had
    bool freed;            // decommitted and committed again, instead of protected
    std::uint64_t period;
    std::uint64_t off;
    std::uint64_t phase;
    bool revoked;
    bool inStep = false;
};

struct HammerState {
    std::vector<Target> targets;
    std::size_t ahead = 0;               // the target revoked in step with the search
    std::uint8_t blockCopy[SimPageSize]; // what the weapon block page holds, put back at every remap
    std::uint8_t* block = nullptr;       // the page, in address space reserved for it
    std::atomic<bool> stop{false};
    std::atomic<bool> pauseRequested{true};
    std::atomic<bool> paused{false};
    std::atomic<bool> aheadRequested{false}; // the search read the watched byte
    std::atomic<bool> aheadRevoked{false};
    std::atomic<std::uint64_t> switches{0};
};

HammerState Hammer;
std::atomic<int> GuardedFaults{0};
// Whether the current run's watch is set, and whether the search has read the watched byte.
bool WatchArmed = false;
bool WatchMet = false;

std::uint32_t ProtectionAt(const void* address) {
    WinMemoryInformation info{};
    VirtualQuery(address, &info, sizeof info);
    return info.protect;
}

void Apply(Target& target, bool revoke) {
    std::uint32_t old = 0;
    if (!target.freed) {
        VirtualProtect(target.begin, target.pages * SimPageSize, revoke ? WinPageNoAccess : target.protect,
                       &old);
    } else if (revoke) {
        VirtualFree(target.begin, SimPageSize, WinMemDecommit);
    } else {
        // Mapped again zeroed; the host then fills it, as an allocator hands out a fresh object.
        VirtualAlloc(target.begin, SimPageSize, WinMemCommit, WinPageReadWrite);
        std::memcpy(target.begin, Hammer.blockCopy, SimPageSize);
    }
    target.revoked = revoke;
    ++Hammer.switches;
}

void RestoreAll() {
    for (Target& target : Hammer.targets) {
        if (target.revoked) {
            Apply(target, false);
        }
    }
}

void SpinMicroseconds(std::int64_t microseconds) {
    std::int64_t frequency = 1;
    std::int64_t start = 0;
    std::int64_t now = 0;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    do {
        QueryPerformanceCounter(&now);
    } while ((now - start) * 1000000 < microseconds * frequency);
}

void HammerLoop() {
    std::uint64_t tick = 0;
    while (!Hammer.stop) {
        if (Hammer.pauseRequested) {
            RestoreAll();
            Hammer.paused = true;
            while (Hammer.pauseRequested && !Hammer.stop) {
                std::this_thread::yield();
            }
            Hammer.paused = false;
            continue;
        }
        if (!Hammer.aheadRevoked) {
            // Nothing switches before the page ahead of the search is revoked.
            if (Hammer.aheadRequested) {
                Apply(Hammer.targets[Hammer.ahead], true);
                Hammer.aheadRevoked = true;
            } else {
                std::this_thread::yield();
            }
            continue;
        }
        for (Target& target : Hammer.targets) {
            if (target.inStep) {
                continue;
            }
            const bool revoke = (tick + target.phase) % target.period < target.off;
            if (revoke != target.revoked) {
                Apply(target, revoke);
            }
        }
        ++tick;
        SpinMicroseconds(20);
    }
    RestoreAll();
}

// Every page the hammer switches is back to readable while the host itself works on them.
void PauseHammer() {
    Hammer.pauseRequested = true;
    while (!Hammer.paused) {
        std::this_thread::yield();
    }
}

void ResumeHammer() {
    Hammer.aheadRequested = false;
    Hammer.aheadRevoked = false;
    Hammer.pauseRequested = false;
}

bool InAnyTarget(std::uintptr_t address) {
    for (const Target& target : Hammer.targets) {
        const auto begin = reinterpret_cast<std::uintptr_t>(target.begin);
        if (address >= begin && address - begin < target.pages * SimPageSize) {
            return true;
        }
    }
    return false;
}

// A host handler ahead of the plugin's: it sees each fault that the hammer caused, counts it,
// and passes it on, as a game's crash reporter that only looks would.
long __stdcall CountHammerFaults(WinExceptionPointers* pointers) {
    const WinExceptionRecord* record = pointers->record;
    if (record->code == WinExceptionAccessViolation && record->parameterCount >= 2 &&
        InAnyTarget(record->information[1])) {
        ++GuardedFaults;
    }
    return WinExceptionContinueSearch;
}

// Sets this thread's one hardware breakpoint, on reads and writes of the 8 bytes at `address`,
// or clears it (null). The script runs on this thread, on a fiber of its own.
bool SetWatch(const void* address) {
    alignas(16) std::uint8_t context[WinContextSize] = {};
    const std::uint32_t flags = WinContextDebugRegisters;
    const auto dr0 = reinterpret_cast<std::uint64_t>(address);
    // Dr7: Dr0 on (bit 0), for reads and writes (bits 16 and 17 set), of 8 bytes (bits 18 to 19: 2).
    const std::uint64_t dr7 = address == nullptr ? 0 : 1 | std::uint64_t{3} << 16 | std::uint64_t{2} << 18;
    std::memcpy(context + WinContextFlags, &flags, sizeof flags);
    std::memcpy(context + WinContextDr0, &dr0, sizeof dr0);
    std::memcpy(context + WinContextDr7, &dr7, sizeof dr7);
    WatchArmed = address != nullptr;
    return SetThreadContext(GetCurrentThread(), context) != 0;
}

// The search read the watched byte: it has mapped the page ahead as readable and has yet to read
// it. The host thread revokes it now, and the search goes on once it has; the watch is spent.
long __stdcall RevokeAheadOfTheSearch(WinExceptionPointers* pointers) {
    auto* const context = static_cast<std::uint8_t*>(pointers->context);
    std::uint64_t hit = 0;
    std::memcpy(&hit, context + WinContextDr6, sizeof hit);
    if (pointers->record->code != WinExceptionSingleStep || (hit & 1) == 0 || !WatchArmed) {
        return WinExceptionContinueSearch;
    }
    WatchArmed = false;
    WatchMet = true;
    Hammer.aheadRequested = true;
    while (!Hammer.aheadRevoked) {
        std::this_thread::yield();
    }
    const std::uint64_t off = 0;
    std::memcpy(context + WinContextDr6, &off, sizeof off);
    std::memcpy(context + WinContextDr7, &off, sizeof off);
    return WinExceptionContinueExecution;
}

void SetUpTargets() {
    const auto filler = const_cast<std::uint8_t*>(HostFillerBegin);
    const auto code = const_cast<std::uint8_t*>(HostImageBegin);
    const auto codePages = static_cast<std::size_t>(HostImageCodePagesEnd - HostImageBegin) / SimPageSize;
    Hammer.block = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 65536, WinMemReserve, WinPageNoAccess));
    VirtualAlloc(Hammer.block, SimPageSize, WinMemCommit, WinPageReadWrite);
    // Filler pages half of the time (the search crosses them); the rest now and then.
    const std::size_t fillerPages[] = {1, 2300, 5000, 7900};
    for (std::size_t i = 0; i < 4; ++i) {
        std::uint8_t* page = filler + fillerPages[i] * SimPageSize;
        Hammer.targets.push_back({page, 1, ProtectionAt(page), false, 2, 1, i, false});
    }
    Hammer.targets.push_back({code, codePages, ProtectionAt(code), false, 100, 5, 0, false});
    Hammer.targets.push_back(
        {HostImageDataPage, 1, ProtectionAt(HostImageDataPage), false, 80, 4, 40, false});
    Hammer.targets.push_back({Hammer.block, 1, WinPageReadWrite, true, 60, 3, 20, false});
    std::uint8_t* const ahead = filler + AheadFillerPage * SimPageSize;
    Hammer.ahead = Hammer.targets.size();
    Hammer.targets.push_back({ahead, 1, ProtectionAt(ahead), false, 0, 0, 0, false, true});
}

// The helicopter's weapon block moves to the page the hammer frees and maps again: the entity
// object's pointer leads there. The world itself never reads the block after building it.
void MoveWeaponBlock(std::int32_t heli) {
    SimVehicle* vehicle = WorldFindVehicle(heli);
    std::memset(Hammer.blockCopy, 0, sizeof Hammer.blockCopy);
    std::memcpy(Hammer.blockCopy, vehicle->weaponBlock, BlockBytes);
    std::memcpy(Hammer.block, Hammer.blockCopy, SimPageSize);
    std::uint8_t* const block = Hammer.block;
    std::memcpy(vehicle->object + HostObjectsLayout::ObjectWeaponBlock, &block, sizeof block);
}

struct RunScene {
    std::int32_t heli;
    std::uint32_t wordBefore;
    std::uint32_t cannon;
    std::uint32_t rockets;
    std::uint32_t homing;
};

RunScene BuildRun() {
    ResetWorld();
    SimHostReset();
    const ProbedGunship gunship = BuildProbedGunship();
    RunScene scene{};
    scene.heli = gunship.heli;
    scene.wordBefore = gunship.rappelPermissionWordBefore;
    scene.cannon = WorldHash("heli_cannon");
    scene.rockets = WorldHash("heli_rockets");
    scene.homing = WorldHash("heli_homing_rockets");
    MoveWeaponBlock(scene.heli);
    return scene;
}

enum class Outcome { Everything, Partly, Refused };

struct RunResult {
    Outcome outcome;
    std::string problem; // empty when every result was correct or not found
    bool metWatch;       // the search read the watched byte
    bool faulted;        // a read of the plugin's faulted on a page the hammer switched
};

// The selections three weapon changes make from the cannon through the weapons the plugin
// could list, which are some of the three in slot order, the cannon among them.
std::vector<std::uint32_t> ExpectedCycle(const RunScene& scene, const std::vector<std::uint32_t>& selected) {
    std::vector<std::uint32_t> listed;
    for (const std::uint32_t weapon : {scene.cannon, scene.rockets, scene.homing}) {
        bool seen = weapon == scene.cannon;
        for (const std::uint32_t s : selected) {
            seen = seen || s == weapon;
        }
        if (seen) {
            listed.push_back(weapon);
        }
    }
    std::vector<std::uint32_t> cycle;
    for (std::size_t i = 1; i <= selected.size(); ++i) {
        cycle.push_back(listed[i % listed.size()]);
    }
    return cycle;
}

std::string CheckWeapons(const RunScene& scene, bool& everything) {
    const std::vector<TraceEntry> patterns = TraceOf("SET_PED_FIRING_PATTERN");
    const std::uint32_t setUp = patterns.empty() ? 0 : static_cast<std::uint32_t>(patterns[0].args[1]);
    if (setUp != ExpectedCannonFiringPattern && setUp != ExpectedRocketFiringPattern) {
        return "the pilot's firing pattern was " + Hash(setUp);
    }
    std::vector<std::uint32_t> selected;
    for (const TraceEntry& entry : TraceOf("SET_CURRENT_PED_VEHICLE_WEAPON")) {
        selected.push_back(static_cast<std::uint32_t>(entry.args[1]));
    }
    for (const std::uint32_t s : selected) {
        if (s != scene.cannon && s != scene.rockets && s != scene.homing) {
            return "a weapon change selected " + Hash(s) + ", which the helicopter does not carry";
        }
    }
    if (!selected.empty() && selected != ExpectedCycle(scene, selected)) {
        return "the weapon changes did not follow the slot order";
    }
    std::vector<std::string> texts;
    for (const SimFeedItem& item : World.feed) {
        if (item.text == "Cannon Selected" || item.text == "Rockets Selected") {
            texts.push_back(item.text);
        }
    }
    if (texts.size() != selected.size()) {
        return "a weapon change without its notification";
    }
    bool registryFound = false;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (selected[i] != scene.cannon && texts[i] != "Rockets Selected") {
            return "a rocket weapon was announced as a cannon";
        }
        registryFound = registryFound || texts[i] == "Cannon Selected";
    }
    if (!selected.empty() &&
        setUp != (registryFound ? ExpectedCannonFiringPattern : ExpectedRocketFiringPattern)) {
        return "the pilot's firing pattern does not match the weapon classes the plugin found";
    }
    everything = setUp == ExpectedCannonFiringPattern &&
                 selected == std::vector<std::uint32_t>{scene.rockets, scene.homing, scene.cannon} &&
                 registryFound;
    return "";
}

RunResult PlayRun() {
    PauseHammer();
    const RunScene scene = BuildRun();
    if (!StartGame()) {
        return {Outcome::Refused, "the game did not start", false, false};
    }
    RunFrames(1); // the script starts and installs its guard
    void* const counter = AddVectoredExceptionHandler(1, CountHammerFaults);
    void* const stepper = AddVectoredExceptionHandler(1, RevokeAheadOfTheSearch);
    const int faultsBefore = GuardedFaults;
    WatchMet = false;
    ResumeHammer();
    const bool watching = SetWatch(HostFillerBegin + WatchedFillerPage * SimPageSize);
    const bool down = RunFramesUntil(DeploymentHasEnded, 600);
    if (down) {
        ChangeWeapons(3);
    }
    SetWatch(nullptr);
    PauseHammer();
    RemoveVectoredExceptionHandler(stepper);
    RemoveVectoredExceptionHandler(counter);

    RunResult result{Outcome::Refused, "", WatchMet, GuardedFaults > faultsBefore};
    const std::vector<TraceEntry> asked = TraceOf("DOES_VEHICLE_ALLOW_RAPPEL");
    const bool allowed = !asked.empty() && asked[0].result == 1;
    const std::uint32_t word = WorldRappelPermissionWord(scene.heli);
    if (asked.empty()) {
        result.problem = "the rappel request never asked DOES_VEHICLE_ALLOW_RAPPEL";
    } else if (word != (scene.wordBefore | (allowed ? WorldRappelPermissionBit : 0))) {
        result.problem =
            "the rappel permission word became " + Hash(word) + " from " + Hash(scene.wordBefore);
    } else if (allowed != down) {
        result.problem =
            allowed ? "allowed, yet the player did not get down" : "the player got down unallowed";
    } else if (down) {
        bool everything = false;
        result.problem = CheckWeapons(scene, everything);
        result.outcome = everything ? Outcome::Everything : Outcome::Partly;
    }
    if (result.problem.empty() && !watching) {
        result.problem = "the host could not set its watch on the filler";
    }
    if (result.problem.empty() && !SimHost.protocolErrors.empty()) {
        result.problem = "call protocol: " + SimHost.protocolErrors.front();
    }
    if (result.problem.empty() && !World.errors.empty()) {
        result.problem = "world: " + World.errors.front();
    }
    if (!StopGame()) {
        result.problem = "the plugin did not unload";
    }
    return result;
}

// After the last unload the plugin's handler must be gone from the chain: a fault the host
// handles itself still reaches the host's handler (a handler left behind in unloaded code
// would crash the process here).
std::uint8_t* HostOwnPage = nullptr;

long __stdcall HostFixesItsOwnPage(WinExceptionPointers* pointers) {
    const WinExceptionRecord* record = pointers->record;
    if (record->code == WinExceptionAccessViolation && record->parameterCount >= 2 &&
        record->information[1] - reinterpret_cast<std::uintptr_t>(HostOwnPage) < SimPageSize) {
        std::uint32_t old = 0;
        VirtualProtect(HostOwnPage, SimPageSize, WinPageReadWrite, &old);
        return WinExceptionContinueExecution;
    }
    return WinExceptionContinueSearch;
}

bool HostHandlerWorksAfterUnload() {
    HostOwnPage = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, SimPageSize, WinMemCommit | WinMemReserve, WinPageReadWrite));
    HostOwnPage[0] = 42;
    void* const handler = AddVectoredExceptionHandler(0, HostFixesItsOwnPage);
    std::uint32_t old = 0;
    VirtualProtect(HostOwnPage, SimPageSize, WinPageNoAccess, &old);
    const int value = *static_cast<volatile std::uint8_t*>(HostOwnPage);
    RemoveVectoredExceptionHandler(handler);
    return value == 42;
}

} // namespace

void RunHammerScenario() {
    SetUpTargets();
    std::thread hammer(HammerLoop);
    int everything = 0;
    int partly = 0;
    int refused = 0;
    int watched = 0;
    int faulted = 0;
    std::string firstProblem;
    for (int run = 0; run < Runs; ++run) {
        const RunResult result = PlayRun();
        everything += result.outcome == Outcome::Everything ? 1 : 0;
        partly += result.outcome == Outcome::Partly ? 1 : 0;
        refused += result.outcome == Outcome::Refused ? 1 : 0;
        watched += result.metWatch ? 1 : 0;
        faulted += result.faulted ? 1 : 0;
        if (firstProblem.empty() && !result.problem.empty()) {
            firstProblem = "run " + std::to_string(run + 1) + ": " + result.problem;
        }
    }
    Hammer.stop = true;
    hammer.join();
    std::printf(
        "  %d runs: %d found everything, %d part of it, %d not the rappel permission field; %d faults in the "
        "plugin's reads, in %d runs; %d searches met the watch; %" PRIu64 " page switches\n",
        Runs, everything, partly, refused, GuardedFaults.load(), faulted, watched, Hammer.switches.load());
    Check(firstProblem.empty(),
          "every run, with pages switching under the plugin, ended with its results correct or not found",
          firstProblem);
    Check(watched == Runs, "every run's search read the watched byte, and the host thread then revoked the "
                           "page ahead of it");
    Check(faulted == Runs,
          "the host thread's switches made the plugin's reads fault in every run, and the plugin went on");
    Check(everything > 0,
          "runs the switches spared found the permission field, the weapon list and its classes");
    Check(HostHandlerWorksAfterUnload(),
          "after the last unload, the host's own handler still handles its faults");
}
