// The world as a whole: its state, the reset to the starting scene, and the frame step with the
// clock that the simulated script hook reads.
#include "world.h"

#include <algorithm>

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

void WorldStepFrame() {
    ++World.frame;
    World.timeMs += WorldFrameMs;
    SimPlatform::AdvanceTickCount(WorldFrameMs);
    SimWorld::RunDueEvents();
    SimWorld::LandRappellers();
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
