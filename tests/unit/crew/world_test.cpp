// The simulated world's own promises, on which every crew scenario leans: the clock and the
// wait rule, the control schedule, the hash, rappels, deletion, seats taken from someone, and
// the host memory layout the probes walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crew_scenario.h"
#include "host/commands.h"
#include "platform/platform.h"
#include "sim_platform.h"

namespace {

using SimulatedWorld = CrewScenario;

TEST_F(SimulatedWorld, WaitEndsInTheFirstFrameAtOrAfterItsEndAndEveryFrameAdvancesTheTickCount) {
    struct Case {
        std::uint32_t waitMs;
        std::uint64_t frames;
    } const cases[] = {{0, 1}, {5, 1}, {10, 1}, {11, 2}, {300, 30}, {500, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitMs);
        const std::uint64_t frame = WorldFrame();
        const std::uint64_t tick = Platform::TickCount();
        scriptWait(c.waitMs);
        EXPECT_EQ(WorldFrame() - frame, c.frames);
        EXPECT_EQ(WorldTimeMs(), WorldFrame() * WorldFrameMs);
        EXPECT_EQ(Platform::TickCount() - tick, c.frames * WorldFrameMs);
    }
}

TEST_F(SimulatedWorld, AHeldControlIsPressedUntilItsReleaseFrameWhichAloneSeesItJustReleased) {
    WorldHoldControl(AttackControl, 20, 50);
    WorldReleaseControl(KeyBindings.landControl, 40);
    struct Case {
        std::uint64_t timeMs;
        bool attackPressed;
        bool attackReleased;
        bool landReleased;
    } const cases[] = {
        {10, false, false, false}, {20, true, false, false},  {40, true, false, true},
        {50, false, true, false},  {60, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeMs);
        while (WorldTimeMs() < c.timeMs) {
            WorldStepFrame();
        }
        EXPECT_EQ(IS_CONTROL_PRESSED(0, AttackControl), c.attackPressed);
        EXPECT_EQ(IS_CONTROL_JUST_RELEASED(0, AttackControl), c.attackReleased);
        EXPECT_EQ(IS_CONTROL_JUST_RELEASED(0, KeyBindings.landControl), c.landReleased);
        EXPECT_FALSE(IS_CONTROL_PRESSED(1, AttackControl)) << "only pad 0 is wired";
    }
}

TEST_F(SimulatedWorld, HashKeyIsTheLowerCaseOneAtATimeHash) {
    EXPECT_EQ(GET_HASH_KEY("a"), 0xCA2E9442u);
    EXPECT_EQ(GET_HASH_KEY("A"), 0xCA2E9442u);
    EXPECT_EQ(GET_HASH_KEY(""), 0u);
    EXPECT_EQ(GET_HASH_KEY("S_M_Y_Pilot_01"), GET_HASH_KEY("s_m_y_pilot_01"));
}

TEST_F(SimulatedWorld, ARappelNeedsThePermissionBitAndLastsUntilThePedLands) {
    const std::int32_t heli = HoverWithPlayer();
    const std::int32_t passenger = AddPassenger(heli, 1);
    TASK_RAPPEL_FROM_HELI(passenger, 1.0f);
    EXPECT_FALSE(IS_ANY_PED_RAPPELLING_FROM_HELI(heli)) << "no permission bit, no rope";
    EXPECT_EQ(WorldSeatOccupant(heli, 1), passenger);

    WorldSetRappelPermission(heli, true);
    EXPECT_TRUE(DOES_VEHICLE_ALLOW_RAPPEL(heli));
    TASK_RAPPEL_FROM_HELI(passenger, 1.0f);
    EXPECT_EQ(WorldSeatOccupant(heli, 1), 0) << "the rope frees the seat at once";
    scriptWait(static_cast<std::uint32_t>(World.rappelDurationMs) - 10);
    EXPECT_TRUE(IS_ANY_PED_RAPPELLING_FROM_HELI(heli));
    scriptWait(10);
    EXPECT_FALSE(IS_ANY_PED_RAPPELLING_FROM_HELI(heli));
    const SimPed& landed = *WorldFindPed(passenger);
    EXPECT_EQ(landed.vehicle, 0);
    EXPECT_FLOAT_EQ(landed.position.z, 30.0f) << "on the ground below the helicopter";
}

TEST_F(SimulatedWorld, DeleteEntityClearsTheHandleAndTheDeletedHandleReadsAsDead) {
    const std::int32_t heli = HoverWithPlayer();
    Entity handle = AddPassenger(heli, 1);
    const std::int32_t deleted = handle;
    EXPECT_FALSE(IS_ENTITY_DEAD(deleted, true));
    DELETE_ENTITY(&handle);
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(IS_ENTITY_DEAD(deleted, true));
    EXPECT_EQ(WorldSeatOccupant(heli, 1), 0);
}

TEST_F(SimulatedWorld, ACommandThatSeatsSomeoneInAnOccupiedSeatThrowsTheOccupantOutAndIsRecorded) {
    struct Case {
        const char* command; // null: the test's own scene building
        bool occupied;
    } const cases[] = {
        {"SET_PED_INTO_VEHICLE", true},
        {"SET_PED_INTO_VEHICLE", false},
        {"TASK_WARP_PED_INTO_VEHICLE", true},
        {"CREATE_PED_INSIDE_VEHICLE", true},
        {nullptr, true},
    };
    for (const Case& c : cases) {
        const std::string command = c.command != nullptr ? c.command : "scene building";
        SCOPED_TRACE(command + (c.occupied ? ", occupied seat" : ", empty seat"));
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        const std::int32_t occupant = c.occupied ? AddPassenger(heli, 1) : 0;
        const std::int32_t newcomer = AddPassenger(heli, 2);
        if (command == "SET_PED_INTO_VEHICLE") {
            SET_PED_INTO_VEHICLE(newcomer, heli, 1);
        } else if (command == "TASK_WARP_PED_INTO_VEHICLE") {
            TASK_WARP_PED_INTO_VEHICLE(newcomer, heli, 1);
        } else if (command == "CREATE_PED_INSIDE_VEHICLE") {
            CREATE_PED_INSIDE_VEHICLE(heli, 29, GET_HASH_KEY("sim_ped_crew"), 1, true, true);
        } else {
            WorldSeatPed(newcomer, heli, 1);
        }

        EXPECT_NE(WorldSeatOccupant(heli, 1), occupant) << "the seat has its new occupant";
        const bool recorded = c.command != nullptr && c.occupied;
        ASSERT_EQ(World.pushOuts.size(), recorded ? 1u : 0u);
        ASSERT_EQ(World.errors.size(), recorded ? 1u : 0u) << "a push-out fails every scenario";
        if (recorded) {
            const SimPushOut& pushOut = World.pushOuts[0];
            EXPECT_EQ(pushOut.ped, occupant);
            EXPECT_EQ(pushOut.vehicle, heli);
            EXPECT_EQ(pushOut.seat, 1);
            EXPECT_EQ(pushOut.heightAboveGround, 10.0f);
            EXPECT_EQ(pushOut.command, command);
            EXPECT_EQ(World.errors[0], command + " pushed passenger " + std::to_string(occupant) +
                                           " out of seat 1 of helicopter " + std::to_string(heli) +
                                           ", 10.0 m above the ground");
            World.errors.clear();
        }
        if (c.occupied) {
            EXPECT_EQ(WorldFindPed(occupant)->vehicle, 0) << "thrown out";
        }
    }
}

TEST_F(SimulatedWorld, AHandleUsedAfterItsDeletionAndATextOrSequenceLeftOpenAcrossAFrameAreRecorded) {
    struct Case {
        const char* name;
        void (*misuse)(std::int32_t heli, std::int32_t passenger);
        const char* error; // "{P}" stands for the passenger's handle; null: nothing recorded
    } const cases[] = {
        {"a deleted passenger seated",
         [](std::int32_t heli, std::int32_t passenger) {
             Entity copy = passenger;
             DELETE_ENTITY(&copy);
             SET_PED_INTO_VEHICLE(passenger, heli, 1);
         },
         "SET_PED_INTO_VEHICLE was handed {P}, deleted before"},
        {"a deleted passenger deleted again",
         [](std::int32_t, std::int32_t passenger) {
             Entity first = passenger;
             Entity second = passenger;
             DELETE_ENTITY(&first);
             DELETE_ENTITY(&second);
         },
         "DELETE_ENTITY was handed {P}, deleted before"},
        {"a deleted passenger asked whether it is dead",
         [](std::int32_t, std::int32_t passenger) {
             Entity copy = passenger;
             DELETE_ENTITY(&copy);
             EXPECT_TRUE(IS_ENTITY_DEAD(passenger, true));
         },
         nullptr},
        {"a help text left open while the script waits",
         [](std::int32_t, std::int32_t) {
             BEGIN_TEXT_COMMAND_DISPLAY_HELP("STRING");
             scriptWait(0);
             END_TEXT_COMMAND_DISPLAY_HELP(0, false, false, 5000);
         },
         "a text command under \"STRING\" was left open across a frame"},
        {"a task sequence left open while the script waits",
         [](std::int32_t, std::int32_t) {
             std::int32_t sequence = 0;
             OPEN_SEQUENCE_TASK(&sequence);
             scriptWait(0);
             CLOSE_SEQUENCE_TASK(sequence);
             CLEAR_SEQUENCE_TASK(&sequence);
         },
         "task sequence 11 was left open across a frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        const std::int32_t passenger = AddPassenger(heli, 2);
        c.misuse(heli, passenger);
        if (c.error == nullptr) {
            EXPECT_TRUE(World.errors.empty());
            continue;
        }
        std::string expected = c.error;
        if (const std::size_t at = expected.find("{P}"); at != std::string::npos) {
            expected.replace(at, 3, std::to_string(passenger));
        }
        ASSERT_EQ(World.errors.size(), 1u) << "the misuse fails every scenario";
        EXPECT_EQ(World.errors[0], expected);
        World.errors.clear();
    }
}

TEST_F(SimulatedWorld, HostMemoryLeadsFromTheHandleToTheRecordsTheProbesRead) {
    const std::int32_t heli = HoverWithPlayer();
    WorldAddVehicleWeapon(heli, "heli_cannon", true);
    WorldAddVehicleWeapon(heli, "heli_rockets", false);
    auto read64 = [](const std::uint8_t* at) {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        return reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(value));
    };
    auto read32 = [](const std::uint8_t* at) {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };

    const auto* object =
        static_cast<const std::uint8_t*>(Platform::CallEntityAddressResolver(HostImageResolver, heli));
    ASSERT_EQ(object, WorldFindVehicle(heli)->object) << "the image's resolver finds the vehicle's object";
    EXPECT_EQ(Platform::CallEntityAddressResolver(HostImageResolver, 0), nullptr);
    EXPECT_EQ(read32(read64(object + 32) + HOST_RAPPEL_PERMISSION_OFFSET + 4) & WorldRappelPermissionBit, 0u);

    const std::uint8_t* block = read64(object + HOST_WEAPON_BLOCK_OFFSET);
    ASSERT_EQ(read32(block + 276), 2u);
    const std::uint8_t* cannonLink = read64(read64(block + 104) + 24);
    const std::uint8_t* cannonHolder = read64(cannonLink + 24);
    const std::uint8_t* rocketLink = read64(read64(block + 112) + 24);
    EXPECT_EQ(read64(rocketLink + 24), nullptr) << "a first link that holds the record itself";
    EXPECT_EQ(read32(read64(cannonHolder + 64) + 16), GET_HASH_KEY("heli_cannon"));
    EXPECT_EQ(read32(read64(rocketLink + 64) + 16), GET_HASH_KEY("heli_rockets"));

    ASSERT_GT(HostImageWeaponInfoTable.count, 0u);
    const std::uint8_t* first = static_cast<const std::uint8_t*>(HostImageWeaponInfoTable.records[0]);
    EXPECT_EQ(read32(first + 16), GET_HASH_KEY("heli_cannon"));
    EXPECT_EQ(read32(first + 32), 3u);
    EXPECT_NE(read32(first + 680), 0u);

    Platform::MemoryRegion region{};
    ASSERT_TRUE(Platform::QueryMemory(block, region));
    EXPECT_TRUE(region.readable && region.writable) << "the arena is declared to the platform seam";
}

} // namespace
