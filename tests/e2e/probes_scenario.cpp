// The memory probes inside a real process: the plugin searches this executable's own image for
// the code patterns, past 32 MiB of near misses and an unreadable page, calls the host routine it
// found, forces a helicopter's rappel permission and lists its weapons through a slot array that
// also holds garbage pointers.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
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
#include "trace_views.h"
#include "windows_api.h"
#include "world.h"
#include "world_views.h"

namespace {

using HostObjectsLayout::BlockSlotCount;
using HostObjectsLayout::BlockSlots;
using HostObjectsLayout::SlotFirstLink;

constexpr std::uint64_t KernelSpaceAddress = 0xFFFF800000001000u;

struct ProbeScene {
    std::int32_t heli = 0;
    std::uint32_t rappelPermissionWordBefore = 0;
    std::uint64_t unmappedAddress = 0;
};

ProbeScene Scene;

std::uint64_t AddressOf(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Address space held for the process but never committed: nothing is mapped there, and, unlike
// a freed page, nothing else of the process can be placed there later.
std::uint64_t ReservedPage() {
    return AddressOf(VirtualAlloc(nullptr, 65536, WinMemReserve, WinPageNoAccess));
}

WinMemoryInformation MemoryAt(std::uint64_t address) {
    WinMemoryInformation info{};
    VirtualQuery(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), &info, sizeof info);
    return info;
}

// The helicopter's weapon block, reached as the host reaches it: the pool entry of its handle
// gives the entity object, whose pointer field at the weapon block offset gives the block.
std::uint8_t* WeaponBlockThroughEntityObject(std::int32_t handle) {
    const HostEntityPool* pool = HostImageEntityPool;
    auto* object = static_cast<std::uint8_t*>(pool->objects[handle]);
    std::uint8_t* block = nullptr;
    std::memcpy(&block, object + HostObjectsLayout::ObjectWeaponBlock, sizeof block);
    return block;
}

// Puts garbage slot pointers between the helicopter's three real weapon slots: a page with nothing
// mapped, a kernel-space address, one misaligned into the unreadable filler page, one whose first link
// field straddles that page's start, and one into code whose links are instruction bytes.
void PlantGarbageSlots(std::int32_t heli) {
    std::uint8_t* block = WeaponBlockThroughEntityObject(heli);
    std::uint64_t real[3];
    std::memcpy(real, block + BlockSlots, sizeof real);
    const std::uint64_t noAccess = AddressOf(HostFillerNoAccessPage);
    const std::uint64_t slots[] = {
        real[0],
        Scene.unmappedAddress,
        real[1],
        KernelSpaceAddress,
        noAccess + 3,
        noAccess - SlotFirstLink - 4,
        AddressOf(HostFillerBegin) + 1,
        real[2],
    };
    std::memcpy(block + BlockSlots, slots, sizeof slots);
    const auto count = static_cast<std::uint32_t>(sizeof slots / sizeof slots[0]);
    std::memcpy(block + BlockSlotCount, &count, sizeof count);
}

void BuildScene() {
    const ProbedGunship gunship = BuildProbedGunship();
    Scene.heli = gunship.heli;
    Scene.rappelPermissionWordBefore = gunship.rappelPermissionWordBefore;
    Scene.unmappedAddress = ReservedPage();
    PlantGarbageSlots(Scene.heli);
}

void CheckImageLayout() {
    WinModuleInformation image{};
    K32GetModuleInformation(GetCurrentProcess(), GetModuleHandleA(nullptr), &image, sizeof image);
    const auto* base = static_cast<const std::uint8_t*>(image.baseOfDll);
    const std::uint8_t* const fillerBegin = HostFillerBegin;
    const std::uint8_t* const fillerEnd = HostFillerEnd;
    const std::uint8_t* const patternsBegin = HostImageBegin;
    Check(fillerBegin >= base && HostImageEnd <= base + image.sizeOfImage,
          "the filler and the patterns lie inside this executable's image");
    Check(fillerEnd <= patternsBegin &&
              static_cast<std::uint64_t>(patternsBegin - fillerBegin) >= HostFillerBytes,
          "32 MiB of filler with near misses of every pattern lie before the patterns");
    CheckEqual(MemoryAt(AddressOf(HostFillerNoAccessPage)).protect, WinPageNoAccess,
               "a page of the filler, before the patterns, is unreadable");
    CheckEqual(MemoryAt(Scene.unmappedAddress).state, WinMemReserve,
               "the reserved page planted as a slot has nothing mapped");
}

void CheckPermission() {
    const std::size_t asked = FindCommandFrom(0, "DOES_VEHICLE_ALLOW_RAPPEL");
    Check(asked < SimHost.trace.size(), "the rappel request asked DOES_VEHICLE_ALLOW_RAPPEL");
    if (asked >= SimHost.trace.size()) {
        return;
    }
    const TraceEntry& entry = SimHost.trace[asked];
    CheckEqual(TraceInt(entry, 0), Scene.heli, "about the player's helicopter");
    CheckEqual(static_cast<std::int64_t>(entry.result), 1,
               "and the host answered true: the plugin had set the permission bit the host refused with");
    CheckEqual(WorldRappelPermissionWord(Scene.heli),
               Scene.rappelPermissionWordBefore | WorldRappelPermissionBit,
               "the helicopter's rappel permission word gained bit 0x80 and kept its other bits");
    if (const ScriptSlice* slice = SliceHolding(asked)) {
        std::printf("  the script slice that searched the host image (the rappel request) took %.1f ms\n",
                    slice->wallMicroseconds / 1000.0);
    }
}

void CheckWeaponList() {
    const std::uint32_t cannon = WorldHash("heli_cannon");
    const std::uint32_t rockets = WorldHash("heli_rockets");
    const std::uint32_t homing = WorldHash("heli_homing_rockets");
    const std::vector<TraceEntry> patterns = TraceOf("SET_PED_FIRING_PATTERN");
    CheckEqual(patterns.empty() ? 0 : static_cast<std::uint32_t>(patterns[0].args[1]),
               ExpectedCannonFiringPattern,
               "the new pilot got the cannon firing pattern for the cannon it holds");

    const std::vector<TraceEntry> selections = TraceOf("SET_CURRENT_PED_VEHICLE_WEAPON");
    const std::uint32_t expected[] = {rockets, homing, cannon, rockets};
    bool inOrder = selections.size() == 4;
    std::string found;
    for (std::size_t i = 0; i < selections.size(); ++i) {
        const auto hash = static_cast<std::uint32_t>(selections[i].args[1]);
        inOrder = inOrder && hash == expected[i];
        char text[16];
        std::snprintf(text, sizeof text, "%s0x%08" PRIX32, i > 0 ? ", " : "", hash);
        found += text;
    }
    Check(
        inOrder,
        "four weapon changes cycle rockets, homing rockets, cannon, rockets: the three real slots in order, "
        "the five garbage slots left out",
        "selected " + found);

    const std::vector<std::string> texts = WorldFeedTexts();
    const std::vector<std::string> expectedTexts = {"Rockets Selected", "Rockets Selected", "Cannon Selected",
                                                    "Rockets Selected"};
    Check(texts == expectedTexts,
          "the notifications name each weapon's class as the host's weapon-info table gives it",
          "shown " + QuotedList(texts));
    const std::vector<TraceEntry> afterChange = TraceOf("SET_PED_FIRING_PATTERN");
    CheckEqual(afterChange.size() == 5 ? static_cast<std::uint32_t>(afterChange[4].args[1]) : 0,
               ExpectedRocketFiringPattern, "the last change, to rockets, set the rocket firing pattern");
}

} // namespace

void RunProbesScenario() {
    ResetWorld();
    BuildScene();
    if (!StartGame()) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    CheckImageLayout();
    const bool deployed = RunFramesUntil(DeploymentHasEnded, 2000);
    Check(deployed,
          "the rappel went ahead: the player is down, and the pilot keeps the helicopter over them");
    CheckPermission();
    ChangeWeapons(4);
    CheckWeaponList();
    CheckNoProtocolBreach();
    CheckNoWorldMisuse();
    Check(StopGame(), "the game unloads the plugin without a crash");
}
