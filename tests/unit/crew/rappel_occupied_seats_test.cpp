// Deployments in which the player is not alone with passengers behind: the player riding in a
// back seat or in front, a helicopter with its own driver, alive or dead, a kept pilot besides,
// a single passenger seat that someone else holds. Nobody may be thrown out of a seat: the
// world records every push-out as host misuse, and every scenario here checks it as well.
#include <gtest/gtest.h>

#include <algorithm>

#include "crew/crew_state.h"
#include "crew/tick.h"
#include "crew_scenario.h"

namespace {

// Stands in a case's steps for the command that creates the pilot. Its arguments hold the new
// helicopter's handle and a model hash, so the loop below builds that command with Call once both
// are known.
constexpr const char* CreateStep = "CREATE";

class OccupiedSeats : public CrewScenario {
  protected:
    // A new helicopter, where HoverWithPlayer puts one, seated by the plan: the driver's seat
    // first, then seats 0, 1, ...: 'P' the player, 'L' a living ped, 'D' a dead one, '-' empty.
    SceneNames BoardHovering(const std::string& plan) {
        // Only a plan of two letters, the driver and one passenger seat, gets the scout. Every
        // other length gets the transport, and that includes the single letter of "P".
        const char* model = plan.size() == 2 ? "sim_heli_scout" : "sim_heli_transport";
        const std::int32_t heli = WorldCreateVehicle(model, SimVector{100.0f, 200.0f, 40.0f}, 10.0f);
        // Without its first letter the string is indexed by seat number. "P" leaves an empty
        // string, which is fine, but an empty plan would make substr throw, so a plan needs at
        // least the driver's letter.
        return Board(heli, plan.substr(1), plan[0]);
    }
};

TEST_F(OccupiedSeats, NobodyIsThrownOutWhereverThePlayerAndTheCrewSit) {
    struct Case {
        const char* name;
        std::string plan;
        // The pilot kept from an earlier landing: "ground", a living one standing on the ground,
        // or the name of a ped of the plan; null none.
        const char* kept;
        std::vector<std::string> steps;
        std::vector<std::string> ropes; // who goes down, in order
        const char* flies;              // "new": a created pilot; null: no deployment
        std::vector<std::string> deleted;
        const char* ignores = nullptr; // whose rappel order the host ignores
        bool pilotModelLoads = true;
        RappelOutcome outcome = RappelOutcome::Deployed;
    } const cases[] = {
        {"the player in seat 1, the helicopter's own pilot at the controls",
         "LLPLLL",
         nullptr,
         {"SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({ME}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({S3}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S3}, 1)",
          "SET_PED_INTO_VEHICLE({S4}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S4}, 1)"},
         {"ME", "S2", "S3", "S4"},
         "DR",
         {}},
        {"the player in seat 2, an odd count: the last one alone from seat 1",
         "LLLP-L",
         nullptr,
         {"SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({ME}, 1)",
          "SET_PED_INTO_VEHICLE({S4}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S4}, 1)"},
         {"S1", "ME", "S4"},
         "DR",
         {}},
        {"the player in seat 3, nobody at the controls: the front passenger takes them",
         "-LLLPL",
         nullptr,
         {"SET_PED_INTO_VEHICLE({S0}, {H}, -1)", "SET_PED_INTO_VEHICLE({S1}, {H}, 1)",
          "TASK_RAPPEL_FROM_HELI({S1}, 1)", "SET_PED_INTO_VEHICLE({S2}, {H}, 2)",
          "TASK_RAPPEL_FROM_HELI({S2}, 1)", "SET_PED_INTO_VEHICLE({ME}, {H}, 1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)", "SET_PED_INTO_VEHICLE({S4}, {H}, 2)",
          "TASK_RAPPEL_FROM_HELI({S4}, 1)"},
         {"S1", "S2", "ME", "S4"},
         "S0",
         {}},
        {"the player in seat 0 with a living driver",
         "LPLL--",
         nullptr,
         {"SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"S1", "S2", "ME"},
         "DR",
         {}},
        {"the player in the only passenger seat with a living driver",
         "LP",
         nullptr,
         {"SET_PED_INTO_VEHICLE({ME}, {H}, 0)", "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"ME"},
         "DR",
         {}},
        {"a living driver and a kept pilot from an earlier landing",
         "L-PL--",
         "ground",
         {"SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({ME}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)"},
         {"ME", "S2"},
         "DR",
         {}},
        {"a dead driver is removed and a pilot created",
         "D-LP--",
         nullptr,
         {"SET_ENTITY_AS_MISSION_ENTITY({DR}, 1, 1)", "DELETE_ENTITY(&var)", CreateStep,
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"S1", "ME"},
         "new",
         {"DR"}},
        {"one passenger seat held by someone alive: the request is not taken",
         "PL",
         nullptr,
         {},
         {},
         nullptr,
         {},
         nullptr,
         true,
         RappelOutcome::NoPlayerSeat},
        {"no passenger seat at all: the request is not taken",
         "P",
         nullptr,
         {},
         {},
         nullptr,
         {},
         nullptr,
         true,
         RappelOutcome::NoPlayerSeat},
        {"riding behind with nobody at the controls and a pilot model that never loads: nobody goes down",
         "--LLP-",
         nullptr,
         {CreateStep},
         {},
         nullptr,
         {},
         nullptr,
         false,
         RappelOutcome::NoPilot},
        {"riding behind a pair whose seat 1 ignores its order: the own pilot flies on, no mission while the "
         "player is aboard",
         "L-LLPL",
         nullptr,
         {"SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)"},
         {"S2"},
         "DR",
         {},
         "S1",
         true,
         RappelOutcome::StoppedWithPilot},
        {"one passenger seat held by a dead ped: removed before the player takes it",
         "PD",
         nullptr,
         {"SET_ENTITY_AS_MISSION_ENTITY({S0}, 1, 1)", "DELETE_ENTITY(&var)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 0)", CreateStep, "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"ME"},
         "new",
         {"S0"}},
        {"a dead kept pilot in the only passenger seat: removed once, through the kept handle",
         "PD",
         "S0",
         {"SET_ENTITY_AS_MISSION_ENTITY({S0}, 1, 1)", "DELETE_ENTITY(&var)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 0)", CreateStep, "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"ME"},
         "new",
         {"S0"}},
        {"a dead kept pilot in a rope seat: removed once, the one passenger left waited out",
         "P-DL--",
         "S1",
         {"SET_ENTITY_AS_MISSION_ENTITY({S1}, 1, 1)", "DELETE_ENTITY(&var)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", CreateStep, "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"S2", "ME"},
         "new",
         {"S1"}},
        {"a dead kept pilot at the controls: taken over and removed before a pilot is created",
         "D-LP",
         "DR",
         {"SET_ENTITY_AS_MISSION_ENTITY({DR}, 1, 1)", "DELETE_ENTITY(&var)", CreateStep,
          "SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"S1", "ME"},
         "new",
         {"DR"}},
        {"the player at the controls, as ever",
         "PLLL--",
         nullptr,
         {"SET_PED_INTO_VEHICLE({S1}, {H}, 1)", "TASK_RAPPEL_FROM_HELI({S1}, 1)",
          "SET_PED_INTO_VEHICLE({S2}, {H}, 2)", "TASK_RAPPEL_FROM_HELI({S2}, 1)",
          "SET_PED_INTO_VEHICLE({ME}, {H}, 1)", "SET_PED_INTO_VEHICLE({S0}, {H}, -1)",
          "TASK_RAPPEL_FROM_HELI({ME}, 1)"},
         {"S1", "S2", "ME"},
         "S0",
         {}},
    };
    const Hash pilotModel = WorldHash("s_m_y_pilot_01");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const bool keptOnGround = c.kept != nullptr && std::string(c.kept) == "ground";
        const std::int32_t kept = keptOnGround ? KeepPilot(true) : 0;
        const SimVector keptAt{5.0f, 6.0f, 7.0f};
        if (kept != 0) {
            WorldFindPed(kept)->position = keptAt;
        }
        SceneNames names = BoardHovering(c.plan);
        const std::int32_t heli = Named(names, "H");
        if (c.kept != nullptr && !keptOnGround) {
            ActiveHeli.pilot = Named(names, c.kept);
        }
        if (c.ignores != nullptr) {
            WorldFindPed(Named(names, c.ignores))->ropeDelayMs = WorldNever;
        }
        WorldSetModelLoading("s_m_y_pilot_01", c.pilotModelLoads ? 3 : -1);
        std::vector<std::pair<std::int32_t, std::int32_t>> seatedBefore;
        for (const auto& [name, handle] : names) {
            if (const SimPed* ped = WorldFindPed(handle)) {
                seatedBefore.emplace_back(ped->vehicle, ped->seat);
            }
        }
        EXPECT_EQ(RequestRappelOutcome(), c.outcome);

        std::vector<std::string> expected;
        for (const std::string& step : c.steps) {
            expected.push_back(step == CreateStep ? Call("CREATE_PED_INSIDE_VEHICLE", heli, 29,
                                                         HexWord{pilotModel}, -1, 1, 1)
                                                  : Fill(step, names));
        }
        // The commands that change who sits where or who goes down.
        EXPECT_EQ(SeatSteps(0, {"CREATE_PED_INSIDE_VEHICLE"}), expected);
        EXPECT_TRUE(World.pushOuts.empty()) << "nobody was thrown out of a seat";
        EXPECT_EQ(CountCalls("DELETE_ENTITY"), c.deleted.size()) << "each removed once";

        for (const std::string& name : c.deleted) {
            EXPECT_EQ(WorldFindPed(Named(names, name)), nullptr) << name << " was removed";
        }
        for (const auto& [name, handle] : names) {
            if (name == "H" || std::count(c.deleted.begin(), c.deleted.end(), name) != 0) {
                continue;
            }
            SCOPED_TRACE(name);
            const SimPed* ped = WorldFindPed(handle);
            ASSERT_NE(ped, nullptr) << "no one else is removed";
            EXPECT_EQ(ped->rappelCount, std::count(c.ropes.begin(), c.ropes.end(), name)) << "ropes taken";
            if (ped->rappelCount != 0) {
                EXPECT_EQ(ped->vehicle, 0);
                EXPECT_EQ(ped->rappellingFrom, 0) << "down before the deployment ends";
            }
        }

        if (c.flies == nullptr) {
            EXPECT_EQ(ActiveHeli.helicopter, 0);
            EXPECT_EQ(ActiveHeli.pilot, 0);
            std::vector<std::pair<std::int32_t, std::int32_t>> seatedAfter;
            for (const auto& [name, handle] : names) {
                if (const SimPed* ped = WorldFindPed(handle)) {
                    seatedAfter.emplace_back(ped->vehicle, ped->seat);
                }
            }
            EXPECT_EQ(seatedAfter, seatedBefore) << "everyone sits where they sat";
            if (c.outcome == RappelOutcome::NoPilot) {
                WorldSetModelLoading("s_m_y_pilot_01", 0);
                EXPECT_EQ(RequestRappelOutcome(), RappelOutcome::Deployed) << "the request stayed open";
            }
            continue;
        }
        EXPECT_EQ(ActiveHeli.helicopter, heli);
        const std::int32_t pilot = ActiveHeli.pilot;
        ASSERT_NE(pilot, 0);
        if (std::string(c.flies) == "new") {
            EXPECT_EQ(WorldFindPed(pilot)->model, pilotModel);
        } else {
            EXPECT_EQ(pilot, Named(names, c.flies));
        }
        EXPECT_NE(pilot, player);
        EXPECT_EQ(WorldSeatOccupant(heli, WorldDriverSeat), pilot) << "the pilot is at the controls";
        ASSERT_NE(WorldFindPed(pilot), nullptr);
        const SimPed& flier = *WorldFindPed(pilot);
        EXPECT_TRUE(flier.blocksNonTemporaryEvents) << "set up as a pilot new to this helicopter";
        if (c.outcome == RappelOutcome::StoppedWithPilot) {
            // Aboard the active helicopter, a release sends the player down from the rope seat the
            // host reports free, and then the mission follows the player.
            EXPECT_TRUE(flier.missions.empty()) << "no mission while the player is aboard";
            const std::size_t mark = TraceMark();
            RequestRappel();
            EXPECT_EQ(SeatSteps(mark),
                      (std::vector<std::string>{Call("SET_PED_INTO_VEHICLE", player, heli, 2),
                                                Call("TASK_RAPPEL_FROM_HELI", player, 1.0f)}));
            EXPECT_EQ(WorldPlayer().rappelCount, 1);
        }
        ASSERT_EQ(flier.missions.size(), 1u);
        EXPECT_EQ(flier.missions[0].aircraft, heli);
        EXPECT_EQ(flier.missions[0].targetPed, player);
        for (const auto& [name, handle] : names) {
            const SimPed* ped = WorldFindPed(handle);
            if (ped != nullptr && ped->rappelCount != 0) {
                EXPECT_GE(flier.missions[0].timeMs, ped->landsAtMs)
                    << name << "'s rope was clear before the mission";
            }
        }

        if (kept != 0) {
            const SimPed& left = *WorldFindPed(kept);
            EXPECT_EQ(left.vehicle, 0) << "the kept pilot stays on the ground";
            EXPECT_EQ(left.position.x, keptAt.x);
            EXPECT_EQ(left.position.y, keptAt.y);
            ReleaseNow(KeyBindings.deleteControl);
            RunTick();
            EXPECT_EQ(WorldFindVehicle(heli), nullptr) << "delete removes the helicopter";
            EXPECT_EQ(WorldFindPed(pilot), nullptr) << "and the pilot that flew it";
            EXPECT_NE(WorldFindPed(kept), nullptr) << "but not the pilot it no longer kept";
        }
    }
}

TEST_F(OccupiedSeats, ASingleSeatHeldBySomeoneAliveLeavesTheRequestUntakenUntilTheSeatIsFree) {
    const SceneNames names = BoardHovering("PL");
    const std::int32_t heli = Named(names, "H");
    const std::int32_t front = Named(names, "S0");
    MessageState.lastPromptTick = 0;
    RequestRappel();

    const std::vector<std::string> trace = TraceFrom(0);
    const auto speed = std::find(trace.begin(), trace.end(), Call("GET_ENTITY_SPEED", heli));
    ASSERT_NE(speed, trace.end());
    EXPECT_EQ(std::vector<std::string>(speed + 1, speed + 5),
              (std::vector<std::string>{Call("GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS", heli),
                                        Call("IS_VEHICLE_SEAT_FREE", heli, 0, 0),
                                        Call("GET_PED_IN_VEHICLE_SEAT", heli, 0, 0),
                                        Call("IS_PED_DEAD_OR_DYING", front, 1)}));
    EXPECT_EQ(CountCalls("GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS"), 1u);
    EXPECT_TRUE(World.feed.empty()) << "nothing is shown";
    EXPECT_EQ(HelpShown(), std::vector<std::string>{"STRING: ~INPUT_VEH_DUCK~ to Rappel"})
        << "the tick goes on to its prompt";
    EXPECT_EQ(ActiveHeli.helicopter, 0);
    EXPECT_EQ(WorldPlayer().rappelCount, 0);

    // The front passenger dies: the next release goes ahead and clears the seat first.
    WorldFindPed(front)->alive = false;
    RequestRappel();
    EXPECT_EQ(ActiveHeli.helicopter, heli);
    EXPECT_EQ(WorldFindPed(front), nullptr);
    EXPECT_EQ(WorldPlayer().rappelCount, 1);
    EXPECT_TRUE(World.pushOuts.empty());
}

TEST_F(OccupiedSeats, AHostThatReportsNoCurrentWeaponLeavesNoneOfAnEarlierHelicopterSelected) {
    // The new pilot takes the controls with no weapon selected, so the host reports none and
    // writes nothing.
    ActiveHeli.currentVehicleWeapon = WorldHash("heli_rockets");
    // The earlier selection, heli_rockets, is also one of this helicopter's weapons. A leftover
    // would therefore pass for a valid choice, and only the check for exactly 0 at the end tells
    // them apart.
    const std::int32_t heli = HoverArmed({"heli_cannon", "heli_rockets"});
    WorldFindVehicle(heli)->defaultWeapon = 0;
    RequestRappel();

    ASSERT_NE(ActiveHeli.pilot, 0);
    // Shows that the host was really asked, and just once; fatal because the entry is read next.
    ASSERT_EQ(TraceOf("GET_CURRENT_PED_VEHICLE_WEAPON").size(), 1u);
    EXPECT_EQ(TraceOf("GET_CURRENT_PED_VEHICLE_WEAPON")[0].result, 0u) << "the host reported no weapon";
    // With two weapons listed, the 0 below can't be put down to an empty list. The host wrote
    // nothing, so the old value has to be cleared on this side.
    EXPECT_EQ(ActiveHeli.weaponList.size(), 2u);
    EXPECT_EQ(ActiveHeli.currentVehicleWeapon, 0u);
}

} // namespace
