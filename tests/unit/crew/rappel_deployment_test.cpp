// The deployment: passengers down in pairs, the player last, the pilot reused, adopted or
// created, the pilot's weapons, and the final mission.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "crew/crew_state.h"
#include "crew_scenario.h"
#include "firing_patterns.h"
#include "probes/weapon_info_registry.h"
#include "registry_contents.h"

namespace {

using RappelDeployment = CrewScenario;

// What the host does to the passenger of seat 3 while the first pair hangs on the ropes.
enum class HostEvent { None, Seat3Dies, Seat3Removed, Seat3NumberGivenToAStranger };

void Happen(HostEvent event, std::int32_t seat3) {
    switch (event) {
    case HostEvent::None:
        break;
    case HostEvent::Seat3Dies:
        WorldKillPed(seat3);
        break;
    case HostEvent::Seat3Removed:
        WorldRemoveByHost(seat3);
        break;
    case HostEvent::Seat3NumberGivenToAStranger:
        WorldRemoveByHost(seat3);
        WorldGiveHandleToNewPed(seat3, "stranger", SimVector{0.0f, 0.0f, 0.0f});
        break;
    }
}

// Who goes down in which order, from which seat, with the pause after each rope order; what an
// order the host ignores leaves (the deployment ends there); and what becomes of a passenger the
// host kills or removes while the first pair is on the ropes. The ropes start 0.7 s after the order.
TEST_F(RappelDeployment, PassengersLeaveInPairsFromSeatsOneAndTwoAndThePlayerLast) {
    // However the host takes the passenger of seat 3 out of the second pair, the deployment goes on
    // the same way: seat 4 alone, then the player.
    const std::vector<std::string> withoutSeat3 = {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)",
                                                   "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
                                                   "SET_PED_INTO_VEHICLE({S1}, {H}, 1)",
                                                   "TASK_RAPPEL_FROM_HELI({S1}, 1)",
                                                   "SET_PED_INTO_VEHICLE({S2}, {H}, 2)",
                                                   "TASK_RAPPEL_FROM_HELI({S2}, 1)",
                                                   "scriptWait(300)",
                                                   "SET_PED_INTO_VEHICLE({S4}, {H}, 1)",
                                                   "TASK_RAPPEL_FROM_HELI({S4}, 1)",
                                                   "scriptWait(300)",
                                                   "SET_PED_INTO_VEHICLE({ME}, {H}, 1)",
                                                   "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
                                                   "TASK_RAPPEL_FROM_HELI({ME}, 1)",
                                                   "scriptWait(300)"};
    struct Case {
        const char* name;
        std::string seats;
        std::uint32_t doors;
        std::vector<std::string> steps;
        const char* ignores = nullptr; // whose rappel order the host ignores: a seat's name, "ME"
        HostEvent event = HostEvent::None;
        RappelOutcome outcome = RappelOutcome::Deployed;
    } const cases[] = {
        {"two passenger seats",
         "LL",
         0b100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_PED_INTO_VEHICLE({S1}, {H}, 1)",
          "TASK_RAPPEL_FROM_HELI({S1}, 1)", "scriptWait(300)", "SET_PED_INTO_VEHICLE({ME}, {H}, 1)",
          "SET_PED_INTO_VEHICLE({S0}, {H}, -1)", "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"three passenger seats",
         "LLL",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"five passenger seats, two pairs",
         "LLLLL",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({S3}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S3}, 1)",
          "SET_PED_INTO_VEHICLE({S4}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S4}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"an odd count: the last goes from seat 1 and is waited out like a pair before the player takes it",
         "LLLL-",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({S3}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S3}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"dead in seat 1: taken over and removed, the others pair up",
         "LDLL-",
         0b1100,
         {"SET_ENTITY_AS_MISSION_ENTITY({S1}, 1, 1)", "DELETE_ENTITY(&var)",
          "SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({S3}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S3}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"dead in seat 2 removed, an odd count after it: the last waited out alone",
         "LLDLL",
         0b1100,
         {"SET_ENTITY_AS_MISSION_ENTITY({S2}, 1, 1)", "DELETE_ENTITY(&var)",
          "SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S3}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S3}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({S4}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S4}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"dead in seat 3 with the living behind it: left where it sits",
         "LLLDLL",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({S4}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S4}, 1)",
          "SET_PED_INTO_VEHICLE({S5}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S5}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"dead in seats 1 and 3: the first removed, the other left where it sits, an odd count after them",
         "LDLDL",
         0b1100,
         {"SET_ENTITY_AS_MISSION_ENTITY({S1}, 1, 1)", "DELETE_ENTITY(&var)",
          "SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({S4}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S4}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"an ambient helicopter with empty seats between its passengers: nobody is asked about them, so the "
         "host creates no one there",
         "L-L-L",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({S4}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S4}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"one passenger seat: no door, the player in seat 0",
         "-",
         0,
         {"SET_PED_INTO_VEHICLE({ME}, {H}, 0)", "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"}},
        {"the passenger of seat 3 dies while the first pair is on the ropes: left where it sits, seat 4 "
         "goes alone",
         "LLLLL", 0b1100, withoutSeat3, nullptr, HostEvent::Seat3Dies},
        {"the host removes the passenger of seat 3 while the first pair is on the ropes: its seat is free, "
         "its handle never named again",
         "LLLLL", 0b1100, withoutSeat3, nullptr, HostEvent::Seat3Removed},
        {"... and gives its number to a stranger elsewhere: nobody orders the stranger about", "LLLLL",
         0b1100, withoutSeat3, nullptr, HostEvent::Seat3NumberGivenToAStranger},
        {"the host ignores the order of seat 1 of the first pair: nobody else goes, the player flies on",
         "LLLLL",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)", "scriptWait(300)"},
         "S1",
         HostEvent::None,
         RappelOutcome::StoppedBeforePlayerLeft},
        {"the host ignores the order of the unpaired last passenger: the player flies on",
         "LLLL-",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({S3}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S3}, 1)", "scriptWait(300)"},
         "S3",
         HostEvent::None,
         RappelOutcome::StoppedBeforePlayerLeft},
        {"the host ignores the player's own order: the pilot flies, no mission while the player is aboard",
         "LLL--",
         0b1100,
         {"SET_VEHICLE_DOOR_OPEN({H}, 2, 0, 0)", "SET_VEHICLE_DOOR_OPEN({H}, 3, 0, 0)",
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)", "scriptWait(300)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "scriptWait(300)"},
         "ME",
         HostEvent::None,
         RappelOutcome::StoppedWithPilot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        const SceneNames names = Board(heli, c.seats);
        if (c.ignores != nullptr) {
            WorldFindPed(Named(names, c.ignores))->ropeDelayMs = WorldNever;
        }
        const std::int32_t seat3 = c.event != HostEvent::None ? Named(names, "S3") : 0;
        WorldAt(WorldTimeMs() + 400, "", [&c, seat3] { Happen(c.event, seat3); });
        EXPECT_EQ(RequestRappelOutcome(), c.outcome);

        std::vector<std::string> expected;
        for (const std::string& step : c.steps) {
            expected.push_back(Fill(step, names));
        }
        // The seat, rope and pause steps: what the pairing decides.
        EXPECT_EQ(SeatSteps(0, {"SET_VEHICLE_DOOR_OPEN", "scriptWait"}), expected);
        EXPECT_EQ(WorldFindVehicle(heli)->doorsOpen, c.doors);
        for (const auto& [name, handle] : names) {
            const SimPed* ped = WorldFindPed(handle);
            const std::string rope = Fill("TASK_RAPPEL_FROM_HELI({" + name + "}, 1)", names);
            const bool ordered = std::find(expected.begin(), expected.end(), rope) != expected.end();
            if (name == "H" || ped == nullptr || !ped->alive || ped->numberReused) {
                continue;
            }
            SCOPED_TRACE(name);
            const bool down = ordered && (c.ignores == nullptr || name != c.ignores);
            EXPECT_EQ(ped->rappelCount, down ? 1 : 0);
            if (down) {
                EXPECT_EQ(ped->vehicle, 0);
                EXPECT_EQ(ped->rappellingFrom, 0) << "down before the deployment ends";
            } else {
                EXPECT_EQ(ped->vehicle, heli) << "still aboard";
            }
        }
        for (const auto& [name, handle] : names) {
            const std::size_t seat = name[0] == 'S' ? std::stoul(name.substr(1)) : 0;
            const bool diedAboard = seat == 3 && c.event == HostEvent::Seat3Dies;
            if (seat == 0 || (c.seats[seat] != 'D' && !diedAboard)) {
                continue;
            }
            if (seat <= 2) {
                EXPECT_EQ(WorldFindPed(handle), nullptr) << name << ", dead in a rope seat, deleted";
            } else {
                ASSERT_NE(WorldFindPed(handle), nullptr) << name << ", dead further back, is left alone";
                EXPECT_EQ(WorldSeatOccupant(heli, static_cast<std::int32_t>(seat)), handle)
                    << name << " sits on";
                EXPECT_EQ(WorldFindPed(handle)->rappelCount, 0);
            }
        }
        if (c.outcome == RappelOutcome::StoppedBeforePlayerLeft) {
            EXPECT_EQ(ActiveHeli.helicopter, 0) << "no helicopter became active";
            EXPECT_EQ(WorldSeatOccupant(heli, WorldDriverSeat), player) << "the player kept the controls";
            EXPECT_EQ(CountCalls("TASK_HELI_MISSION"), 0u);
            EXPECT_EQ(CountCalls("CREATE_PED_INSIDE_VEHICLE"), 0u);
            const std::vector<TraceEntry> ropes = TraceOf("TASK_RAPPEL_FROM_HELI");
            ASSERT_FALSE(ropes.empty());
            EXPECT_EQ(WorldTimeMs() - WorldFrameMs - ropes.back().timeMs, 3000u)
                << "given up 3 s after the order not carried out";
            continue;
        }
        EXPECT_EQ(ActiveHeli.helicopter, heli);
        ASSERT_NE(WorldFindPed(ActiveHeli.pilot), nullptr) << "a pilot flies";
        const SimPed& pilot = *WorldFindPed(ActiveHeli.pilot);
        if (c.outcome == RappelOutcome::Deployed) {
            EXPECT_EQ(pilot.missions.size(), 1u);
            continue;
        }
        // The player's own order not carried out: aboard the active helicopter, the next release
        // of the rappel control sends the player down, and only then comes the mission.
        EXPECT_TRUE(pilot.missions.empty()) << "no mission while the player is aboard";
        WorldPlayer().ropeDelayMs.reset();
        RequestRappel();
        EXPECT_EQ(WorldPlayer().rappelCount, 1);
        EXPECT_EQ(WorldPlayer().vehicle, 0);
        ASSERT_EQ(pilot.missions.size(), 1u);
        EXPECT_GE(pilot.missions[0].timeMs, WorldPlayer().landsAtMs) << "once the player had landed";
    }
}

// However late the host starts the ropes, within the limit: after every rope order a pause of
// 300 ms, then a seat question every 100 ms while a seat ordered down still holds its ped, then
// a rope question every 500 ms while anyone hangs on one; nobody is moved into a rope seat before
// the host has freed it, and the mission comes once everyone, the player last, is down.
TEST_F(RappelDeployment, EveryRopeOrderIsWaitedOutUntilTheHostStartsTheRopeAndTheRopesAreClear) {
    struct Case {
        std::uint64_t ropeDelayMs;
        int passengers;    // in seats 1 on
        bool playerBehind; // riding in the seat after theirs, nobody at the controls; else at the controls
    };
    std::vector<Case> cases;
    for (const std::uint64_t delay : {0u, 200u, 700u, 1500u}) {
        for (int passengers = 1; passengers <= 4; ++passengers) {
            for (const bool behind : {false, true}) {
                cases.push_back(Case{delay, passengers, behind});
            }
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ropes after " << c.ropeDelayMs << " ms, " << c.passengers
                     << " passengers, the player " << (c.playerBehind ? "riding behind" : "at the controls"));
        ResetScene();
        World.ropeDelayMs = c.ropeDelayMs;
        const std::int32_t heli = HoverWithPlayer();
        std::string plan = "-" + std::string(static_cast<std::size_t>(c.passengers), 'L');
        plan += c.playerBehind ? "P" : "";
        Board(heli, plan, c.playerBehind ? std::optional<char>('-') : std::nullopt);
        EXPECT_EQ(RequestRappelOutcome(), RappelOutcome::Deployed);

        // The orders go in groups: pairs (the player among them when riding behind), an unpaired
        // last one, and the player's own from the controls.
        const int goingDown = c.passengers + (c.playerBehind ? 1 : 0);
        const int groups = (goingDown + 1) / 2 + (c.playerBehind ? 0 : 1);
        const std::size_t seatPolls =
            c.ropeDelayMs > 300 ? static_cast<std::size_t>((c.ropeDelayMs - 300 + 99) / 100) : 0;
        const std::vector<std::string> waits = TraceFrom(0, {"scriptWait"});
        EXPECT_EQ(static_cast<int>(std::count(waits.begin(), waits.end(), Wait(300))), groups);
        EXPECT_EQ(static_cast<std::size_t>(std::count(waits.begin(), waits.end(), Wait(100))),
                  seatPolls * static_cast<std::size_t>(groups))
            << "the seats asked every 100 ms until the host started the ropes";

        const std::vector<TraceEntry>& trace = SimHost.trace;
        for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
            if (trace[i].command != nullptr &&
                std::string(trace[i].command->name) == "IS_ANY_PED_RAPPELLING_FROM_HELI") {
                EXPECT_EQ(FormatTraceEntry(trace[i + 1]) == Wait(500), trace[i].result != 0)
                    << "a rope question every 500 ms while anyone rappels, at trace entry " << i;
            }
        }
        ASSERT_NE(WorldFindPed(ActiveHeli.pilot), nullptr) << "a pilot flies";
        const SimPed& pilot = *WorldFindPed(ActiveHeli.pilot);
        ASSERT_EQ(pilot.missions.size(), 1u);
        for (const auto& [handle, ped] : World.peds) {
            if (handle != ActiveHeli.pilot) {
                EXPECT_EQ(ped.rappelCount, 1) << WorldEntityName(handle) << " went down once";
                EXPECT_GE(pilot.missions[0].timeMs, ped.landsAtMs)
                    << WorldEntityName(handle) << " had landed";
            }
        }
    }
}

TEST_F(RappelDeployment, TheMissionAroundThePlayerComesLastOnceThePlayerHasLanded) {
    const std::int32_t heli = HoverWithPlayer();
    RequestRappel();
    const std::int32_t pilot = ActiveHeli.pilot;
    const std::vector<std::string> steps = TraceFrom(0, {"GET_ENTITY_COORDS", "TASK_HELI_MISSION"});
    EXPECT_EQ(steps, (std::vector<std::string>{
                         Call("GET_ENTITY_COORDS", player, 1),
                         Call("TASK_HELI_MISSION", pilot, heli, 0, player, 100.0f, 200.0f, 30.0f, 10, 100.0f,
                              20.0f, -1.0f, 20, 20, -1.0f, 0),
                     }));
    const SimPed& me = WorldPlayer();
    EXPECT_EQ(me.vehicle, 0);
    EXPECT_EQ(me.rappellingFrom, 0);
    ASSERT_EQ(WorldFindPed(pilot)->missions.size(), 1u);
    EXPECT_EQ(WorldFindPed(pilot)->missions[0].timeMs, WorldTimeMs() - WorldFrameMs)
        << "in the tick's last frame, after the player landed";
}

TEST_F(RappelDeployment, ThePilotIsTheKeptOneWhileItLivesElseTheFrontPassengerElseANewPed) {
    enum class Pilot { Kept, FrontPassenger, Created };
    struct Case {
        const char* name;
        int kept;   // 0 none, 1 living, 2 dead, 3 removed by the host since
        char front; // 'L', 'D' or '-'
        Pilot pilot;
    } const cases[] = {
        {"a living kept pilot is reused", 1, 'L', Pilot::Kept},
        {"a dead kept pilot is deleted and the front passenger adopted", 2, 'L', Pilot::FrontPassenger},
        {"the living front passenger is adopted", 0, 'L', Pilot::FrontPassenger},
        {"a dead front passenger stays and a pilot is created", 0, 'D', Pilot::Created},
        {"no one in front: a pilot is created", 0, '-', Pilot::Created},
        {"a kept pilot the host removed is forgotten unasked and the front passenger adopted", 3, 'L',
         Pilot::FrontPassenger},
        {"a kept pilot the host removed is forgotten unasked and a pilot created", 3, '-', Pilot::Created},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        const std::int32_t kept = c.kept != 0 ? KeepPilot(c.kept != 2) : 0;
        if (c.kept == 3) {
            WorldRemoveByHost(kept);
        }
        const std::int32_t front = c.front != '-' ? AddPassenger(heli, 0, c.front == 'L') : 0;
        RequestRappel();

        const std::int32_t pilot = ActiveHeli.pilot;
        ASSERT_NE(pilot, 0);
        EXPECT_EQ(WorldSeatOccupant(heli, WorldDriverSeat), pilot);
        ASSERT_NE(WorldFindPed(pilot), nullptr);
        const SimPed& seated = *WorldFindPed(pilot);
        switch (c.pilot) {
        case Pilot::Kept:
            EXPECT_EQ(pilot, kept);
            EXPECT_EQ(WorldSeatOccupant(heli, 0), front) << "the front passenger stays";
            break;
        case Pilot::FrontPassenger:
            EXPECT_EQ(pilot, front);
            break;
        case Pilot::Created:
            EXPECT_EQ(seated.model, WorldHash("s_m_y_pilot_01"));
            EXPECT_EQ(WorldSeatOccupant(heli, 0), front) << "a dead front passenger stays where it is";
            break;
        }
        if (c.kept >= 2) {
            EXPECT_EQ(WorldFindPed(kept), nullptr)
                << "the dead kept pilot was deleted, or the host removed it";
        }
        EXPECT_EQ(TraceFrom(0, {"DOES_ENTITY_EXIST"}).size(), c.kept != 0 ? 1u : 0u)
            << "the kept pilot asked after once, before anything else is asked of it";
        const bool isNew = c.pilot != Pilot::Kept;
        const bool created = c.pilot == Pilot::Created;
        EXPECT_EQ(seated.blocksNonTemporaryEvents, isNew);
        EXPECT_EQ(CountCalls("SET_BLOCKING_OF_NON_TEMPORARY_EVENTS"), isNew ? 1u : 0u);
        EXPECT_EQ(CountCalls("GET_HASH_KEY"), created ? 1u : 0u) << "no pilot model unless one is created";
        EXPECT_EQ(CountCalls("CREATE_PED_INSIDE_VEHICLE"), created ? 1u : 0u);
        EXPECT_EQ(CountCalls("SET_MODEL_AS_NO_LONGER_NEEDED"), created ? 1u : 0u);
        EXPECT_EQ(CountCalls("DELETE_ENTITY"), c.kept == 2 ? 1u : 0u);
    }
}

// The limit works out at 40 waits of 5 ms, 200 ms in all, and the model is checked once more after
// the last wait. A model that arrives with the 40th wait is therefore still used, and one that
// needs 41 comes too late.
TEST_F(RappelDeployment, ThePilotModelIsAwaitedAtMostFortyTimesFiveMilliseconds) {
    struct Case {
        int loadFrames;
        std::size_t waits;
        std::size_t requests;
        bool created;
    } const cases[] = {
        {0, 0, 0, true}, {3, 3, 1, true}, {40, 40, 1, true}, {41, 40, 1, false}, {-1, 40, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadFrames);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        WorldSetModelLoading("s_m_y_pilot_01", c.loadFrames);
        RequestRappel();

        const Hash model = WorldHash("s_m_y_pilot_01");
        std::size_t fiveMsWaits = 0;
        for (const std::string& step : TraceFrom(0, {"scriptWait"})) {
            // The deployment waits for other reasons too, such as the frame wait, so only the
            // waits of exactly 5 ms are counted.
            fiveMsWaits += step == Wait(5) ? 1u : 0u;
        }
        EXPECT_EQ(fiveMsWaits, c.waits);
        EXPECT_EQ(TraceFrom(0, {"REQUEST_MODEL"}),
                  std::vector<std::string>(c.requests, Call("REQUEST_MODEL", HexWord{model})));
        // A loaded model needs one check. Otherwise there is that first check, one before each
        // wait and a final one: with 3 waits 1 + 3 + 1 = 5, and with 40 waits 42, whether the last
        // one succeeds or not.
        EXPECT_EQ(CountCalls("HAS_MODEL_LOADED"), c.requests == 0 ? 1u : 2u + c.waits);
        // The creation is tried in every case, even after the wait ran out. Failure shows in the
        // missing ped the host then returns, and that is what the deployment goes by.
        EXPECT_EQ(
            TraceFrom(0, {"CREATE_PED_INSIDE_VEHICLE"}),
            std::vector<std::string>{Call("CREATE_PED_INSIDE_VEHICLE", heli, 29, HexWord{model}, -1, 1, 1)});
        EXPECT_EQ(ActiveHeli.pilot != 0, c.created);
        // The player's rope comes after the pilot is seated, so a failed creation is noticed while
        // the player can still be kept on board.
        EXPECT_EQ(WorldPlayer().rappelCount, c.created ? 1 : 0) << "without a pilot the player stays aboard";
        EXPECT_EQ(ActiveHeli.helicopter, c.created ? heli : 0);
    }
}

// Nobody may be left in the air at the controls of no one: when the pilot model never comes,
// the player takes the controls again, and the request stands for the next release.
TEST_F(RappelDeployment, WhenNoPilotCanBeCreatedThePlayerTakesTheControlsAgainAndTheRequestStaysOpen) {
    struct Case {
        const char* name;
        const char* model;
        std::string seats;
        std::vector<std::string> steps;
        std::vector<std::string> down; // who went down
    } const cases[] = {
        {"the player at the controls, passengers aboard",
         "sim_heli_transport",
         "-LL--",
         {"SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({ME}, {H}, -1)"},
         {"S1", "S2"}},
        {"one passenger seat",
         "sim_heli_scout",
         "-",
         {"SET_PED_INTO_VEHICLE({ME}, {H}, 0)", "SET_PED_INTO_VEHICLE({ME}, {H}, -1)"},
         {}},
    };
    const Hash pilotModel = WorldHash("s_m_y_pilot_01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        // With this setting the model does not load, however often it is checked, until the scene
        // changes it further down.
        WorldSetModelLoading("s_m_y_pilot_01", -1);
        const std::int32_t heli = HoverWithPlayer(c.model);
        const auto names = Board(heli, c.seats);
        RequestRappel();

        std::vector<std::string> expected;
        for (const std::string& step : c.steps) {
            expected.push_back(Fill(step, names));
        }
        // The player is moved to the rope seat before the pilot is sought, so the way back is a
        // second seating, into the driver seat at -1. No rope task for the player may stand
        // between the two.
        EXPECT_EQ(SeatSteps(0), expected);
        EXPECT_EQ(WorldSeatOccupant(heli, WorldDriverSeat), player) << "the player flies again";
        EXPECT_EQ(WorldPlayer().rappelCount, 0);
        for (const auto& [name, handle] : names) {
            // A handle may no longer find its ped, so the pointer is tested first. The player is
            // left out because its count has been checked above, and the helicopter's handle finds
            // no ped.
            if (const SimPed* ped = WorldFindPed(handle); ped != nullptr && name != "ME") {
                const bool down = std::count(c.down.begin(), c.down.end(), name) != 0;
                EXPECT_EQ(ped->rappelCount, down ? 1 : 0) << name << ": who is down stays down";
            }
        }
        EXPECT_EQ(ActiveHeli.helicopter, 0) << "the helicopter did not become active";
        EXPECT_EQ(ActiveHeli.pilot, 0);
        // The model is released even though it was not loaded in time, so a failed attempt does
        // not leave a request open with the host.
        EXPECT_EQ(TraceFrom(0, {"SET_MODEL_AS_NO_LONGER_NEEDED"}),
                  std::vector<std::string>{Call("SET_MODEL_AS_NO_LONGER_NEEDED", HexWord{pilotModel})});
        // Each of these calls would be made for the pilot handle, which is 0 here. The failure
        // therefore has to end the deployment before the set-up begins.
        for (const char* setUp : {"DOES_VEHICLE_HAVE_WEAPONS", "GET_CURRENT_PED_VEHICLE_WEAPON",
                                  "SET_BLOCKING_OF_NON_TEMPORARY_EVENTS", "TASK_HELI_MISSION"}) {
            EXPECT_EQ(CountCalls(setUp), 0u) << setUp << ": no set-up and no mission for no one";
        }

        // The next release, with the model there at last, deploys.
        WorldSetModelLoading("s_m_y_pilot_01", 0);
        const std::size_t mark = TraceMark();
        RequestRappel();
        // One check of the release means that the request is handled in a single tick and that
        // nothing of the failed attempt is left to finish first.
        EXPECT_EQ(CountCalls("IS_CONTROL_JUST_RELEASED", mark), 1u) << "the next tick takes the request anew";
        EXPECT_EQ(ActiveHeli.helicopter, heli);
        // The player goes down once over both requests, so the failed one did not count as a
        // rappel.
        EXPECT_EQ(WorldPlayer().rappelCount, 1);
    }
}

// The set-up asks whether the helicopter is armed, builds the list, asks for the selected weapon
// and sets the pattern found for it in the list. A weapon that is not in the list stays the
// current one but gets the cannon pattern.
TEST_F(RappelDeployment, ANewPilotOnAnArmedHelicopterGetsTheListAndTheFiringPatternOfItsWeapon) {
    const Hash cannon = WorldHash("heli_cannon");
    const Hash rockets = WorldHash("heli_rockets");
    const Hash homing = WorldHash("heli_homing_rockets");
    const Hash unlisted = WorldHash("heli_dummy_gun");
    struct Case {
        const char* name;
        std::vector<const char*> weapons;
        Hash selected; // 0: the first slot's
        VehicleWeaponList list;
        Hash current;
        Hash firingPattern; // 0: none set
    } const cases[] = {
        {"cannon selected",
         {"heli_cannon", "heli_rockets"},
         0,
         {{cannon, true, ExpectedCannonFiringPattern}, {rockets, false, ExpectedRocketFiringPattern}},
         cannon,
         ExpectedCannonFiringPattern},
        {"rockets selected",
         {"heli_cannon", "heli_rockets"},
         rockets,
         {{cannon, true, ExpectedCannonFiringPattern}, {rockets, false, ExpectedRocketFiringPattern}},
         rockets,
         ExpectedRocketFiringPattern},
        {"a selected weapon the list lacks gets the cannon pattern",
         {"heli_rockets", "heli_homing_rockets"},
         unlisted,
         {{rockets, false, ExpectedRocketFiringPattern}, {homing, false, ExpectedRocketFiringPattern}},
         unlisted,
         ExpectedCannonFiringPattern},
        {"unarmed", {}, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverArmed(c.weapons, c.selected);
        RequestRappel();

        const std::int32_t pilot = ActiveHeli.pilot;
        // The size is asserted first because the loop indexes both lists by the expected one's
        // length.
        ASSERT_EQ(ActiveHeli.weaponList.size(), c.list.size());
        for (std::size_t i = 0; i < c.list.size(); ++i) {
            EXPECT_EQ(ActiveHeli.weaponList[i].weaponHash, c.list[i].weaponHash) << i;
            EXPECT_EQ(ActiveHeli.weaponList[i].isCannon, c.list[i].isCannon) << i;
            EXPECT_EQ(ActiveHeli.weaponList[i].firingPatternHash, c.list[i].firingPatternHash) << i;
        }
        EXPECT_EQ(ActiveHeli.currentVehicleWeapon, c.current);
        EXPECT_EQ(WorldFindPed(pilot)->firingPattern, c.firingPattern);
        // An unarmed helicopter gets only the first question. The selected weapon is not asked for
        // and no pattern is set, but the blocking of events and the release of the model still
        // follow.
        std::vector<std::string> setUp = {Call("DOES_VEHICLE_HAVE_WEAPONS", heli)};
        if (c.firingPattern != 0) {
            setUp.push_back(Call("GET_CURRENT_PED_VEHICLE_WEAPON", pilot, AnyAddress{}));
            setUp.push_back(Call("SET_PED_FIRING_PATTERN", pilot, HexWord{c.firingPattern}));
        }
        setUp.push_back(Call("SET_BLOCKING_OF_NON_TEMPORARY_EVENTS", pilot, 1));
        // The model is released last, after the ped made from it has been set up.
        setUp.push_back(Call("SET_MODEL_AS_NO_LONGER_NEEDED", HexWord{WorldHash("s_m_y_pilot_01")}));
        EXPECT_EQ(TraceFrom(0, {"DOES_VEHICLE_HAVE_WEAPONS", "GET_CURRENT_PED_VEHICLE_WEAPON",
                                "SET_PED_FIRING_PATTERN", "SET_BLOCKING_OF_NON_TEMPORARY_EVENTS",
                                "SET_MODEL_AS_NO_LONGER_NEEDED"}),
                  setUp);
    }
}

// The registry is shared by all deployments and filled from the host's table the first time it is
// needed. Content that is already there, even a single entry, is taken as complete and not read
// again.
TEST_F(RappelDeployment, TheWeaponRegistryIsFilledOnlyWhileEmpty) {
    for (const bool prefilled : {false, true}) {
        SCOPED_TRACE(prefilled ? "registry already holds an entry" : "registry empty");
        ResetScene();
        if (prefilled) {
            // A stand-in entry that a refill would overwrite with the host's own class.
            SetRegistryContents({{WorldHash("heli_rockets"), true}});
        }
        HoverArmed({"heli_rockets"});
        RequestRappel();
        ASSERT_EQ(ActiveHeli.weaponList.size(), 1u);
        // The host's table has the rockets as no cannon, so true can come only from the entry put
        // in beforehand. An empty registry gives the host's answer, false.
        EXPECT_EQ(ActiveHeli.weaponList[0].isCannon, prefilled);
        EXPECT_EQ(RegistryContents().size(), prefilled ? 1u : 4u) << "the table's four indexed weapons";
    }
}

// What the kept pilot brings along from its last helicopter must be replaced, not added to. The
// three old entries and the old selection have to be gone in both rounds, also when the new
// helicopter has no weapons to put in their place.
TEST_F(RappelDeployment, AReusedPilotTakesOverTheWeaponsOfTheNewHelicopterOrNone) {
    const Hash rockets = WorldHash("heli_rockets");
    for (const bool armed : {true, false}) {
        SCOPED_TRACE(armed ? "armed" : "unarmed");
        ResetScene();
        const std::int32_t pilot = KeepPilot(true);
        // The hashes 1 to 3 match none of the scene's weapons, so an entry that survives the
        // deployment is easy to recognise.
        ActiveHeli.weaponList = {{1, true, ExpectedCannonFiringPattern},
                                 {2, false, ExpectedRocketFiringPattern},
                                 {3, false, ExpectedRocketFiringPattern}};
        ActiveHeli.currentVehicleWeapon = 2;
        const std::int32_t heli = HoverWithPlayer();
        if (armed) {
            WorldAddVehicleWeapon(heli, "heli_rockets");
        }
        RequestRappel();

        EXPECT_EQ(ActiveHeli.pilot, pilot);
        ASSERT_EQ(ActiveHeli.weaponList.size(), armed ? 1u : 0u);
        // For an unarmed helicopter the current weapon goes back to 0. Keeping the old value 2
        // would leave a weapon selected that the emptied list does not hold.
        EXPECT_EQ(ActiveHeli.currentVehicleWeapon, armed ? rockets : 0u);
        EXPECT_EQ(WorldFindPed(pilot)->firingPattern, armed ? ExpectedRocketFiringPattern : 0u);
        EXPECT_FALSE(WorldFindPed(pilot)->blocksNonTemporaryEvents) << "set up once, when it was new";
    }
}

// With a single passenger seat the player goes down from seat 0, the same seat a front passenger
// is adopted from. Whoever sits there must therefore not be taken for a pilot without regard to
// the player, or the player would end up at the controls and be deleted with the crew.
TEST_F(RappelDeployment, OnASingleSeatHelicopterThePlayerIsNeverThePilot) {
    for (const bool keptPilot : {false, true}) {
        SCOPED_TRACE(keptPilot ? "kept pilot" : "no kept pilot");
        ResetScene();
        const std::int32_t kept = keptPilot ? KeepPilot(true) : 0;
        const std::int32_t heli = HoverWithPlayer("sim_heli_scout");
        RequestRappel();

        const std::int32_t pilot = ActiveHeli.pilot;
        EXPECT_NE(pilot, player);
        EXPECT_NE(pilot, 0);
        if (keptPilot) {
            EXPECT_EQ(pilot, kept);
        }
        EXPECT_EQ(WorldSeatOccupant(heli, WorldDriverSeat), pilot);
        EXPECT_EQ(WorldPlayer().rappelCount, 1);
        EXPECT_EQ(WorldPlayer().vehicle, 0);

        // Deleting the crew later leaves the player alone; the fixture fails on a deleted player.
        ReleaseNow(KeyBindings.deleteControl);
        RunTick();
        EXPECT_NE(WorldFindPed(player), nullptr);
        EXPECT_EQ(WorldFindPed(pilot), nullptr);
    }
}

// The seat count is the host's answer. A huge one must not have the deployment ask about
// billions of seats within one frame, and a negative one asks about none.
TEST_F(RappelDeployment, AHugeOrNegativeSeatCountFromTheHostAsksAboutFewSeats) {
    struct Case {
        std::int32_t reported;
        std::size_t seatsAsked; // seats 1 and up
        bool deployed;
    } const cases[] = {
        {INT32_MAX, 63, true}, {1000, 63, true}, {64, 63, true}, {-1, 0, false}, {INT32_MIN, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        const std::int32_t first = AddPassenger(heli, 1);
        const std::int32_t second = AddPassenger(heli, 2);
        WorldFindVehicle(heli)->reportedPassengerSeats = c.reported;
        RequestRappel();

        std::set<std::int32_t> seatsAsked;
        for (const TraceEntry& entry : TraceOf("IS_VEHICLE_SEAT_FREE")) {
            if (TraceInt(entry, 1) >= 1) {
                seatsAsked.insert(TraceInt(entry, 1));
            }
        }
        EXPECT_EQ(seatsAsked.size(), c.seatsAsked);
        EXPECT_TRUE(seatsAsked.empty() || *seatsAsked.rbegin() == static_cast<std::int32_t>(c.seatsAsked));
        EXPECT_EQ(ActiveHeli.helicopter, c.deployed ? heli : 0);
        EXPECT_EQ(WorldFindPed(first)->rappelCount, c.deployed ? 1 : 0);
        EXPECT_EQ(WorldFindPed(second)->rappelCount, c.deployed ? 1 : 0);
        EXPECT_EQ(WorldPlayer().rappelCount, c.deployed ? 1 : 0);
    }
}

} // namespace
