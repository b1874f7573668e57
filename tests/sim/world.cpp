// The world as a whole: its state, the reset to the starting scene, and the frame step with the
// clock that the simulated script hook reads.
#include "world.h"

#include <algorithm>
#include <string>

#include "sim_host.h"
#include "sim_platform.h"
#include "world_internal.h"

SimWorldState World;

void WorldReset() {
    HostEntityPool** const poolSlot = World.poolSlot;
    HostWeaponInfoTable* const weaponTable = World.weaponTable;
    World = SimWorldState{};
    World.poolSlot = poolSlot;
    World.weaponTable = weaponTable;
    SimWorld::BuildHostMemory();
    SimWorld::BuildModels();
    World.playerPed = WorldCreatePed("player", "sim_ped_player");
    SimWorld::PublishToImage();
}

namespace {

// The host draws a text and runs a task sequence only once it has been ended or closed; one left
// open across a frame is what the next frame's own scripts then write into.
void JudgeWhatTheFrameLeftOpen() {
    if (World.text.open) {
        World.errors.push_back("a text command under \"" + World.text.label +
                               "\" was left open across a frame");
    }
    if (World.openSequence != 0) {
        World.errors.push_back("task sequence " + std::to_string(World.openSequence) +
                               " was left open across a frame");
    }
}

} // namespace

void WorldStepFrame() {
    JudgeWhatTheFrameLeftOpen();
    SimWorld::LetTheStrandedFall();
    ++World.frame;
    World.timeMs += WorldFrameMs;
    SimPlatform::AdvanceTickCount(WorldFrameMs);
    SimWorld::RunDueEvents();
    SimWorld::LandRappellers();
    SimWorld::StartOrderedRappels();
    SimWorld::LoadRequestedModels();
}

std::uint64_t WorldTimeMs() {
    return World.timeMs;
}

std::uint64_t WorldFrame() {
    return World.frame;
}

std::uint64_t WorldWakeFrame(std::uint32_t milliseconds) {
    const std::uint64_t frames = (milliseconds + WorldFrameMs - 1) / WorldFrameMs;
    return World.frame + std::max<std::uint64_t>(frames, 1);
}
