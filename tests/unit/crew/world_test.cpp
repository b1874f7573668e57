// The simulated world's own promises, on which every crew scenario leans: the clock and the
// wait rule, the control schedule, the hash, rappels, deletion, seats taken from someone, and
// the host memory layout the probes walk.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "crew_scenario.h"
#include "host/commands.h"
#include "platform/platform.h"
#include "sim_platform.h"

namespace {

using SimulatedWorld = CrewScenario;

// A wait takes its length divided by the frame length, rounded up, and at least one frame. With
// the 10 ms frames the table implies, 5 ms costs one frame, 11 ms costs two and 500 ms costs
// fifty. A zero wait still gives up one frame.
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
    // The second and third arguments are the start and end times: the control is pressed from 20
    // and released at 50, not 50 ms after 20. The land control gets a release at 40 with no hold
    // scheduled before it.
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
        // The clock moves forward in whole frames, so the rows must be in ascending order and
        // their times must fall on frames; a time of 45 would be checked at 50 instead.
        while (WorldTimeMs() < c.timeMs) {
            WorldStepFrame();
        }
        EXPECT_EQ(IS_CONTROL_PRESSED(0, AttackControl), c.attackPressed);
        EXPECT_EQ(IS_CONTROL_JUST_RELEASED(0, AttackControl), c.attackReleased);
        EXPECT_EQ(IS_CONTROL_JUST_RELEASED(0, KeyBindings.landControl), c.landReleased);
        EXPECT_FALSE(IS_CONTROL_PRESSED(1, AttackControl)) << "only pad 0 is wired";
    }
}

// Letter case is folded before hashing, so a model name gives one hash however it is written. The
// simulated weapon records hold these same hashes, so names are matched against them by this rule.
TEST_F(SimulatedWorld, HashKeyIsTheLowerCaseOneAtATimeHash) {
    EXPECT_EQ(GET_HASH_KEY("a"), 0xCA2E9442u);
    EXPECT_EQ(GET_HASH_KEY("A"), 0xCA2E9442u);
    EXPECT_EQ(GET_HASH_KEY(""), 0u);
    EXPECT_EQ(GET_HASH_KEY("S_M_Y_Pilot_01"), GET_HASH_KEY("s_m_y_pilot_01"));
}

// No reference gives how long after the order a rope starts; scripts wait up to 3 s for it.
TEST_F(SimulatedWorld,
       ARopeStartsAfterTheHostsDelayOrNeverFromTheSeatStillHeldAndOnlyARopeCountsAsRappelling) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> ownDelayMs; // the ped's own; none: the world's
        std::uint64_t startsAfterMs;             // WorldNever: never
    } const cases[] = {
        {"the world's delay", std::nullopt, 700},
        {"from the next frame", 0, WorldFrameMs},
        {"a ped of its own, late", 1500, 1500},
        {"an order the host ignores", WorldNever, WorldNever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        const std::int32_t passenger = AddPassenger(heli, 1);
        WorldFindPed(passenger)->ropeDelayMs = c.ownDelayMs;
        WorldSetRappelPermission(heli, true);
        TASK_RAPPEL_FROM_HELI(passenger, 1.0f);
        const std::uint64_t orderedAt = WorldTimeMs();
        const std::uint64_t lastHeld =
            c.startsAfterMs == WorldNever ? orderedAt + 4000 : orderedAt + c.startsAfterMs - WorldFrameMs;
        while (WorldTimeMs() < lastHeld) {
            EXPECT_EQ(WorldSeatOccupant(heli, 1), passenger) << "the order alone leaves the ped in its seat";
            EXPECT_FALSE(IS_ANY_PED_RAPPELLING_FROM_HELI(heli)) << "only a ped on the rope counts";
            scriptWait(0);
        }
        if (c.startsAfterMs == WorldNever) {
            EXPECT_EQ(WorldFindPed(passenger)->rappelCount, 0);
            continue;
        }
        scriptWait(0);
        EXPECT_EQ(WorldTimeMs(), orderedAt + c.startsAfterMs);
        EXPECT_EQ(WorldSeatOccupant(heli, 1), 0) << "the rope has started and freed the seat";
        EXPECT_EQ(WorldFindPed(passenger)->rappelCount, 1);
        EXPECT_TRUE(IS_ANY_PED_RAPPELLING_FROM_HELI(heli));
        scriptWait(static_cast<std::uint32_t>(World.rappelDurationMs) - 10);
        EXPECT_TRUE(IS_ANY_PED_RAPPELLING_FROM_HELI(heli));
        scriptWait(10);
        EXPECT_FALSE(IS_ANY_PED_RAPPELLING_FROM_HELI(heli));
        const SimPed& landed = *WorldFindPed(passenger);
        EXPECT_EQ(landed.vehicle, 0);
        EXPECT_FLOAT_EQ(landed.position.z, 30.0f) << "on the ground below the helicopter";
    }

    // Without the permission bit the host starts no rope when the time comes.
    ResetScene();
    const std::int32_t heli = HoverWithPlayer();
    const std::int32_t passenger = AddPassenger(heli, 1);
    TASK_RAPPEL_FROM_HELI(passenger, 1.0f);
    scriptWait(static_cast<std::uint32_t>(World.ropeDelayMs));
    EXPECT_EQ(WorldSeatOccupant(heli, 1), passenger) << "no permission bit, no rope";
    EXPECT_EQ(World.log.back().text, "passenger " + std::to_string(passenger) +
                                         " cannot rappel: is in a helicopter that does not allow rappelling");
}

// The host's reference: asked about an empty seat of a vehicle of its ambient population, it puts
// a random ped there.
TEST_F(SimulatedWorld, ASeatQuestionAboutAFreeSeatOfAnAmbientVehicleCreatesAnOccupant) {
    struct Case {
        const char* name;
        std::int32_t seat;
        bool occupied;
        bool takenOver; // the script took the helicopter over first
        bool free;
        bool created;
    } const cases[] = {
        {"a held seat", 1, true, false, false, false},
        {"a free seat", 2, false, false, true, true},
        {"a free driver's seat", WorldDriverSeat, false, false, true, true},
        {"a free seat of a helicopter taken over", 2, false, true, true, false},
        {"a seat the helicopter lacks", 9, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli =
            WorldCreateVehicle("sim_heli_transport", SimVector{0.0f, 0.0f, 20.0f}, 10.0f);
        const std::int32_t occupant = c.occupied ? AddPassenger(heli, c.seat) : 0;
        if (c.takenOver) {
            SET_ENTITY_AS_MISSION_ENTITY(heli, true, true);
        }
        EXPECT_EQ(IS_VEHICLE_SEAT_FREE(heli, c.seat, false), c.free);
        EXPECT_TRUE(World.errors.empty()) << "the question asked first creates no one";
        const Ped answered = GET_PED_IN_VEHICLE_SEAT(heli, c.seat, false);
        if (!c.created) {
            EXPECT_EQ(answered, occupant);
            EXPECT_TRUE(World.errors.empty());
            continue;
        }
        ASSERT_NE(answered, 0);
        EXPECT_EQ(WorldSeatOccupant(heli, c.seat), answered) << "someone now sits there";
        ASSERT_EQ(World.errors.size(), 1u) << "which fails every scenario";
        EXPECT_EQ(World.errors[0],
                  "GET_PED_IN_VEHICLE_SEAT about " +
                      std::string(c.seat == WorldDriverSeat ? "the driver's seat" : "seat 2") +
                      " of helicopter " + std::to_string(heli) +
                      ", which was free, made the host create ambient passenger " + std::to_string(answered) +
                      " there");
        World.errors.clear();
    }
}

// What the host does of its own accord while a script waits: a ped dies, a ped or vehicle is
// removed, a number gone is given to a new ped.
TEST_F(SimulatedWorld, TheHostsOwnRemovalsDeathsAndRenumberingsAndHowAScriptCanTell) {
    const std::int32_t heli = HoverWithPlayer();
    const std::int32_t dying = AddPassenger(heli, 1);
    const std::int32_t removed = AddPassenger(heli, 2);
    WorldAt(WorldTimeMs() + 100, "", [dying] { WorldKillPed(dying); });
    WorldAt(WorldTimeMs() + 100, "", [removed] { WorldRemoveByHost(removed); });
    scriptWait(100);

    EXPECT_TRUE(IS_PED_DEAD_OR_DYING(dying, true));
    EXPECT_EQ(WorldSeatOccupant(heli, 1), dying) << "a ped that dies in its seat stays there";
    EXPECT_TRUE(IS_VEHICLE_SEAT_FREE(heli, 2, false)) << "the removed ped's seat is free";
    EXPECT_FALSE(DOES_ENTITY_EXIST(removed));
    EXPECT_TRUE(DOES_ENTITY_EXIST(dying));
    EXPECT_TRUE(World.errors.empty()) << "asking whether an entity exists is no misuse";
    IS_PED_DEAD_OR_DYING(removed, true);
    ASSERT_EQ(World.errors.size(), 1u);
    EXPECT_EQ(World.errors[0],
              "IS_PED_DEAD_OR_DYING was handed " + std::to_string(removed) + ", removed by the host");
    World.errors.clear();

    // The number goes to a stranger standing elsewhere: asking is harmless, an order reaches them.
    EXPECT_EQ(WorldGiveHandleToNewPed(removed, "stranger", SimVector{500.0f, 0.0f, 0.0f}), removed);
    EXPECT_TRUE(DOES_ENTITY_EXIST(removed)) << "the number names someone again";
    EXPECT_FALSE(IS_PED_DEAD_OR_DYING(removed, true));
    EXPECT_TRUE(World.errors.empty());
    SET_PED_INTO_VEHICLE(removed, heli, 2);
    ASSERT_EQ(World.errors.size(), 1u);
    EXPECT_EQ(World.errors[0], "SET_PED_INTO_VEHICLE was handed " + std::to_string(removed) +
                                   ", a number the host has given to stranger " + std::to_string(removed) +
                                   " since");
    World.errors.clear();
    EXPECT_EQ(GET_PED_IN_VEHICLE_SEAT(heli, 2, false), removed) << "an answer names the number anew";
    TASK_RAPPEL_FROM_HELI(removed, 1.0f);
    EXPECT_TRUE(World.errors.empty()) << "an order by a number the host has just answered";

    // A helicopter the host removes leaves its occupants in the air, to fall: the host's doing.
    WorldRemoveByHost(heli);
    EXPECT_FALSE(DOES_ENTITY_EXIST(heli));
    EXPECT_EQ(WorldFindPed(dying)->vehicle, 0);
    EXPECT_FLOAT_EQ(WorldFindPed(dying)->position.z, 40.0f) << "where the seat was";
    scriptWait(0);
    EXPECT_FLOAT_EQ(WorldFindPed(dying)->position.z, 30.0f) << "fallen to the ground";
    EXPECT_TRUE(World.errors.empty());
}

// Ownership comes about in two ways: the script created the ped, or it took the entity over with
// SET_ENTITY_AS_MISSION_ENTITY. Without either, the entity stays in the world while the caller's
// handle is still set to zero, so a zero handle is no proof of a removal.
TEST_F(SimulatedWorld, DeleteEntityRemovesOnlyWhatTheScriptOwnsAndClearsTheHandleEitherWay) {
    struct Case {
        const char* name;
        bool vehicle;  // the helicopter, else a passenger in seat 1
        bool takeOver; // SET_ENTITY_AS_MISSION_ENTITY first
        bool created;  // a ped of the script's own, made by CREATE_PED_INSIDE_VEHICLE
        bool removed;
    } const cases[] = {
        {"a passenger of the scene", false, false, false, false},
        {"a passenger taken over", false, true, false, true},
        {"a ped the script created", false, false, true, true},
        {"the helicopter the player found", true, false, false, false},
        {"the helicopter taken over", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        Entity handle = c.vehicle ? heli
                        : c.created
                            ? CREATE_PED_INSIDE_VEHICLE(heli, 29, GET_HASH_KEY("sim_ped_crew"), 1, true, true)
                            : AddPassenger(heli, 1);
        // DELETE_ENTITY zeroes the variable it is given, so the number is kept apart for the
        // lookups and the expected message afterwards.
        const std::int32_t entity = handle;
        ASSERT_NE(entity, 0);
        if (c.takeOver) {
            SET_ENTITY_AS_MISSION_ENTITY(handle, true, true);
        }
        DELETE_ENTITY(&handle);
        EXPECT_EQ(handle, 0) << "the host lets go of the handle either way";
        const bool stays = c.vehicle ? WorldFindVehicle(entity) != nullptr : WorldFindPed(entity) != nullptr;
        EXPECT_EQ(stays, !c.removed);
        if (!c.vehicle) {
            EXPECT_EQ(WorldSeatOccupant(heli, 1), c.removed ? 0 : entity) << "a body left in its seat";
        }
        if (c.removed) {
            EXPECT_TRUE(World.errors.empty());
            continue;
        }
        ASSERT_EQ(World.errors.size(), 1u) << "a delete that only lets go fails every scenario";
        EXPECT_EQ(World.errors[0], "DELETE_ENTITY of " +
                                       std::string(c.vehicle ? "helicopter " : "passenger ") +
                                       std::to_string(entity) +
                                       ", which the script does not own, only let go of the handle: it stays "
                                       "where it is");
        World.errors.clear();
    }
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
        {"SET_PED_INTO_VEHICLE, the occupant ordered to rappel in the same frame", true},
        {"SET_PED_INTO_VEHICLE, the occupant ordered to rappel a frame before, its rope not started yet",
         true},
        {"SET_PED_INTO_VEHICLE, the occupant ordered to rappel and on the rope", false},
        {nullptr, true},
    };
    for (const Case& c : cases) {
        const std::string command = c.command != nullptr ? c.command : "scene building";
        SCOPED_TRACE(command + (c.occupied ? ", occupied seat" : ", empty seat"));
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        WorldSetRappelPermission(heli, true);
        const bool orderedDown = command.find("ordered to rappel") != std::string::npos;
        const std::int32_t occupant = c.occupied || orderedDown ? AddPassenger(heli, 1) : 0;
        const std::int32_t newcomer = AddPassenger(heli, 2);
        if (orderedDown) {
            TASK_RAPPEL_FROM_HELI(occupant, 1.0f);
            if (command.find("a frame before") != std::string::npos) {
                scriptWait(0);
            }
            if (command.find("on the rope") != std::string::npos) {
                scriptWait(static_cast<std::uint32_t>(World.ropeDelayMs));
            }
        }
        if (command.rfind("SET_PED_INTO_VEHICLE", 0) == 0) {
            SET_PED_INTO_VEHICLE(newcomer, heli, 1);
        } else if (command == "TASK_WARP_PED_INTO_VEHICLE") {
            TASK_WARP_PED_INTO_VEHICLE(newcomer, heli, 1);
            EXPECT_EQ(WorldSeatOccupant(heli, 1), occupant) << "a task, carried out at the next frame";
            scriptWait(0);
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
            const std::string pushedBy = command.substr(0, command.find(','));
            EXPECT_EQ(pushOut.command, pushedBy);
            EXPECT_EQ(World.errors[0], pushedBy + " pushed passenger " + std::to_string(occupant) +
                                           " out of seat 1 of helicopter " + std::to_string(heli) +
                                           ", 10.0 m above the ground");
            World.errors.clear();
        }
        if (occupant != 0) {
            EXPECT_EQ(WorldFindPed(occupant)->vehicle, 0) << "thrown out, or on the rope";
            EXPECT_EQ(WorldFindPed(occupant)->rappelCount, c.occupied ? 0 : 1)
                << "thrown out before the rope";
        }
    }
}

TEST_F(SimulatedWorld, AHandleMisusedAndATextOrSequenceLeftOpenAcrossAFrameAreRecorded) {
    struct Case {
        const char* name;
        void (*misuse)(std::int32_t heli, std::int32_t passenger);
        const char* error; // "{P}" stands for the passenger's handle, "{H}" for the helicopter's
    } const cases[] = {
        {"a deleted passenger seated",
         [](std::int32_t heli, std::int32_t passenger) {
             Entity copy = passenger;
             SET_ENTITY_AS_MISSION_ENTITY(copy, true, true);
             DELETE_ENTITY(&copy);
             SET_PED_INTO_VEHICLE(passenger, heli, 1);
         },
         "SET_PED_INTO_VEHICLE was handed {P}, deleted before"},
        {"a deleted passenger deleted again",
         [](std::int32_t, std::int32_t passenger) {
             Entity first = passenger;
             Entity second = passenger;
             SET_ENTITY_AS_MISSION_ENTITY(first, true, true);
             DELETE_ENTITY(&first);
             DELETE_ENTITY(&second);
         },
         "DELETE_ENTITY was handed {P}, deleted before"},
        {"a deleted passenger asked whether it is dead: the handle may name someone else by now",
         [](std::int32_t, std::int32_t passenger) {
             Entity copy = passenger;
             SET_ENTITY_AS_MISSION_ENTITY(copy, true, true);
             DELETE_ENTITY(&copy);
             IS_PED_DEAD_OR_DYING(passenger, true);
         },
         "IS_PED_DEAD_OR_DYING was handed {P}, deleted before"},
        {"a vehicle asked whether it is a dying ped",
         [](std::int32_t heli, std::int32_t) { IS_PED_DEAD_OR_DYING(heli, true); },
         "IS_PED_DEAD_OR_DYING was handed helicopter {H}, not a ped"},
        {"the player's ped taken over",
         [](std::int32_t, std::int32_t) { SET_ENTITY_AS_MISSION_ENTITY(World.playerPed, true, true); },
         "the player's ped was handed to SET_ENTITY_AS_MISSION_ENTITY"},
        {"a help text left open while the script waits",
         [](std::int32_t, std::int32_t) {
             BEGIN_TEXT_COMMAND_DISPLAY_HELP("STRING");
             scriptWait(0);
             END_TEXT_COMMAND_DISPLAY_HELP(0, false, false, 5000);
         },
         "a text command under \"STRING\" was left open across a frame"},
        {"a mission with a heading of 0: the nose held on north",
         [](std::int32_t heli, std::int32_t passenger) {
             TASK_HELI_MISSION(passenger, heli, 0, 0, 0.0f, 0.0f, 0.0f, 4, 100.0f, 20.0f, 0.0f, 20, -10,
                               -1.0f, 32);
         },
         "TASK_HELI_MISSION gave helicopter {H} the heading 0.0: its nose stays on it whichever way it "
         "flies"},
        {"a mission around the player, who sits in that helicopter",
         [](std::int32_t heli, std::int32_t passenger) {
             TASK_HELI_MISSION(passenger, heli, 0, World.playerPed, 0.0f, 0.0f, 0.0f, 10, 100.0f, 20.0f,
                               -1.0f, 20, 20, -1.0f, 0);
         },
         "TASK_HELI_MISSION sent helicopter {H} around player {ME}, who sits in it"},
        {"a hovering helicopter deleted with a passenger aboard: left in mid-air",
         [](std::int32_t heli, std::int32_t) {
             WorldSeatPed(World.playerPed, WorldCreateVehicle("sim_van", SimVector{}, 0.0f), WorldDriverSeat);
             Entity handle = heli;
             SET_ENTITY_AS_MISSION_ENTITY(handle, true, true);
             DELETE_ENTITY(&handle);
             scriptWait(0);
         },
         "DELETE_ENTITY of helicopter {H} left passenger {P} in mid-air, 10.0 m above the ground"},
        {"a task sequence the host refused, closed all the same",
         [](std::int32_t, std::int32_t) {
             World.sequencesRefused = true;
             std::int32_t sequence = 0;
             OPEN_SEQUENCE_TASK(&sequence);
             CLOSE_SEQUENCE_TASK(sequence);
         },
         "CLOSE_SEQUENCE_TASK(0) of a sequence that is not open"},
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
        const std::string expected = Fill(c.error, {{"P", passenger}, {"H", heli}, {"ME", World.playerPed}});
        ASSERT_EQ(World.errors.size(), 1u) << "the misuse fails every scenario";
        EXPECT_EQ(World.errors[0], expected);
        World.errors.clear();
    }
}

// Offsets are followed by hand, without the probes, so a change to the simulated layout shows up
// here as such and not as a puzzling failure in a scenario.
TEST_F(SimulatedWorld, HostMemoryLeadsFromTheHandleToTheRecordsTheProbesRead) {
    const std::int32_t heli = HoverWithPlayer();
    // The last argument decides the shape of the record chain: true puts a holder between the link
    // and the record, false lets the link hold the record itself.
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
    // The vehicle's object holds a pointer at 32 to the record with the permission word, which
    // lies 4 bytes past the named offset. Its bit starts out clear.
    EXPECT_EQ(read32(read64(object + 32) + HOST_RAPPEL_PERMISSION_OFFSET + 4) & WorldRappelPermissionBit, 0u);

    const std::uint8_t* block = read64(object + HOST_WEAPON_BLOCK_OFFSET);
    ASSERT_EQ(read32(block + 276), 2u);
    // Weapon slots are 8-byte pointers from 104 on, so the first is at 104 and the second at 112,
    // with the number of weapons at 276. The pointer at 24 in a slot's target leads to the first
    // link.
    const std::uint8_t* cannonLink = read64(read64(block + 104) + 24);
    const std::uint8_t* cannonHolder = read64(cannonLink + 24);
    const std::uint8_t* rocketLink = read64(read64(block + 112) + 24);
    EXPECT_EQ(read64(rocketLink + 24), nullptr) << "a first link that holds the record itself";
    // Both chains end alike, with a pointer at 64 to the data whose hash is at 16. They differ in
    // where that step starts: from the holder for the cannon, from the link for the rockets.
    EXPECT_EQ(read32(read64(cannonHolder + 64) + 16), GET_HASH_KEY("heli_cannon"));
    EXPECT_EQ(read32(read64(rocketLink + 64) + 16), GET_HASH_KEY("heli_rockets"));

    // The count is asserted first because records[0] is read right after it.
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
