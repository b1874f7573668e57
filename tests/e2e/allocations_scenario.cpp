// The memory the real plugin asks for while the game runs, counted through its own imports of
// msvcrt's heap functions: none at the start, in idle ticks, in the pilot commands and in a
// second deployment on another armed helicopter; once, for the weapon-info registry, in the
// first. Then the same flight with every allocation refused: the game goes on, the registry
// stays empty, and it is filled at the next armed set-up.
#include <cstdio>
#include <string>

#include "e2e_checks.h"
#include "firing_patterns.h"
#include "game_session.h"
#include "game_settings.h"
#include "plugin_heap.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "sim_host.h"
#include "world.h"
#include "world_views.h"

namespace {

struct AllocationScene {
    std::int32_t gunship = 0;   // armed: cannon, then rockets; one passenger
    std::int32_t transport = 0; // armed: cannon, then homing rockets
};

AllocationScene Scene;

void BuildScene() {
    Scene.gunship = WorldCreateVehicle("sim_heli_gunship", SimVector{100.0f, 200.0f, 60.0f}, 10.0f);
    WorldAddVehicleWeapon(Scene.gunship, "heli_cannon");
    WorldAddVehicleWeapon(Scene.gunship, "heli_rockets");
    WorldSeatPed(World.playerPed, Scene.gunship, WorldDriverSeat);
    WorldSeatPed(WorldCreatePed("passenger", "sim_ped_crew"), Scene.gunship, 1);
    Scene.transport = WorldCreateVehicle("sim_heli_transport", SimVector{300.0f, 200.0f, 62.0f}, 12.0f);
    WorldAddVehicleWeapon(Scene.transport, "heli_cannon");
    WorldAddVehicleWeapon(Scene.transport, "heli_homing_rockets");
}

std::int32_t DeployingOver = 0;

// The deployment has ended once the pilot flies its mission around the player, who is down.
bool Deployed() {
    return KeepsHeliOverPlayer(CreatedPilot(), DeployingOver) && StandsOnTheGround(World.playerPed);
}

// Releases the rappel control in the helicopter the player sits in and flies until it is done.
bool Deploy(std::int32_t heli) {
    WorldSeatPed(World.playerPed, heli, WorldDriverSeat);
    DeployingOver = heli;
    WorldReleaseControl(RappelBinding.control, World.timeMs + 20);
    return RunFramesUntil(Deployed, 3000);
}

// Attack for a second, change the weapon, land.
bool CommandAndLand() {
    const std::uint64_t t = World.timeMs;
    WorldHoldControl(AttackControl, t + 50, t + 1050);
    WorldReleaseControl(WeaponChangeBinding.control, t + 1600);
    WorldReleaseControl(LandBinding.control, t + 2200);
    return RunFramesUntil([] { return HasLanded(Scene.gunship); }, 1500);
}

std::uint32_t PilotFiringPattern() {
    const SimPed* pilot = WorldFindPed(CreatedPilot());
    return pilot != nullptr ? pilot->firingPattern : 0;
}

bool StartWatchedGame(const char* when) {
    ResetWorld();
    SimHostReset();
    BuildScene();
    if (!StartGame()) {
        Check(false, std::string(when) + ": the game starts with HeliCrew.asi loaded");
        return false;
    }
    const std::size_t redirected = RedirectPluginHeapCalls(Game.plugin);
    Check(PluginHeapCallRedirected("malloc") && PluginHeapCallRedirected("free"),
          std::string(when) + ": the plugin's msvcrt heap imports are redirected to counting wrappers",
          std::to_string(redirected) + " entries");
    return true;
}

void CountTheAllocations() {
    if (!StartWatchedGame("counted")) {
        return;
    }
    StartCountingPluginAllocations();
    RunFrames(30);
    CheckEqual(static_cast<std::int64_t>(StopCountingPluginAllocations()), 0,
               "the start (settings, log) and idle ticks in a hovering helicopter allocate nothing");

    StartCountingPluginAllocations();
    Check(Deploy(Scene.gunship), "the first deployment, on the armed gunship, ran to its end");
    const std::size_t first = StopCountingPluginAllocations();
    CheckEqual(static_cast<std::int64_t>(first), 1, "it allocated once: the weapon-info registry's storage");

    StartCountingPluginAllocations();
    Check(CommandAndLand(), "attack, weapon change and land ran");
    CheckEqual(static_cast<std::int64_t>(StopCountingPluginAllocations()), 0,
               "the pilot commands and the prompts allocate nothing");

    StartCountingPluginAllocations();
    Check(Deploy(Scene.transport), "a second deployment, on the armed transport, with the kept pilot");
    CheckEqual(static_cast<std::int64_t>(StopCountingPluginAllocations()), 0, "it allocated nothing");
    CheckEqual(PilotFiringPattern(), ExpectedCannonFiringPattern,
               "the pilot fires the transport's cannon as a cannon");
    std::printf("  allocations by the plugin: %zu in the first armed deployment, none elsewhere\n", first);
    Check(StopGame(), "the game unloads the plugin");
}

void RefuseTheAllocations() {
    if (!StartWatchedGame("refused")) {
        return;
    }
    PluginHeap.refused = 0;
    PluginHeap.refusing = true;
    RunFrames(30);
    Check(Deploy(Scene.gunship), "with every allocation refused, the first deployment still ran to its end");
    PluginHeap.refusing = false;
    CheckEqual(static_cast<std::int64_t>(PluginHeap.refused), 1,
               "one allocation was refused, the registry's: the start and the deployment asked for no other");
    CheckEqual(PilotFiringPattern(), ExpectedRocketFiringPattern,
               "without the registry the pilot's cannon counts as a rocket weapon");
    Check(CommandAndLand(), "the pilot commands go on and the gunship lands");

    StartCountingPluginAllocations();
    Check(Deploy(Scene.transport), "with memory given again, a deployment on the armed transport");
    CheckEqual(static_cast<std::int64_t>(StopCountingPluginAllocations()), 1,
               "it filled the registry, asked for once");
    CheckEqual(PilotFiringPattern(), ExpectedCannonFiringPattern,
               "and the pilot now fires the cannon as a cannon");
    CheckNoProtocolBreach();
    Check(StopGame(), "the game unloads the plugin");
}

} // namespace

void RunAllocationsScenario() {
    CountTheAllocations();
    RefuseTheAllocations();
}
