// A whole flight with the real plugin: the settings file, a low hover in an armed helicopter,
// the release of the rappel control, passengers and player down, the command prompt after ten
// seconds of real time, attack, weapon change and land; then, in a second helicopter, a refusal
// for speed, a deployment with the kept pilot, and delete; last, the player rides as a passenger
// of a helicopter that has its own pilot, goes down on a rope in turn with the others, and calls
// the helicopter, still flown by its own pilot, down beside them.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "e2e_checks.h"
#include "firing_patterns.h"
#include "game_session.h"
#include "game_settings.h"
#include "log_file.h"
#include "narration.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "slice_times.h"
#include "trace_views.h"
#include "windows_api.h"
#include "world.h"
#include "world_views.h"

namespace {

// Measured with GetTickCount64, unlike the scheduled actions of the flight, which go by
// World.timeMs.
constexpr std::uint64_t PromptPeriodMs = 10000;
// How long past the period the command prompt may come: the paced frames are 20 ms apart, and
// a loaded machine runs late.
constexpr std::uint64_t PromptSlackMs = 2000;
constexpr std::uint32_t PacedFrameMs = 20;

// Who is in the flight. The positions are chosen so that every expected coordinate is a round
// number: the ground lies at z = 50 under both helicopters.
struct FlightCast {
    std::int32_t player = 0;
    std::int32_t gunship = 0;   // armed, 3 passenger seats, two crew aboard
    std::int32_t transport = 0; // unarmed, 5 passenger seats, four crew aboard
    std::int32_t target = 0;    // a van the player aims at
    std::int32_t ferry = 0;     // unarmed, 5 passenger seats, its own pilot at the controls
    std::int32_t ferryPilot = 0;
    std::vector<std::int32_t> gunshipCrew;
    std::vector<std::int32_t> transportCrew;
    std::vector<std::int32_t> ferryCrew; // in seats 1 and 3, beside and behind the player's seat 2
    std::int32_t pilot = 0;              // created by the plugin in the first deployment
};

// Where each part of the flight begins in SimHost.trace, and the real time of each help text.
struct FlightMarks {
    // Each mark is the length of the trace when its part begins, so the calls of one part lie from
    // its own mark up to, but not including, the next one.
    std::size_t commandsBegin = 0;
    std::size_t secondBegin = 0;
    std::size_t deleteBegin = 0;
    std::size_t passengerBegin = 0;
    std::size_t ferryLandBegin = 0;
    bool ferryPilotAtControls = false;         // when the passenger leg's deployment had ended
    // The two vectors grow together in FlightFrame: entry i of both belongs to the same help text,
    // and the text appeared somewhere between the two times.
    std::vector<std::uint64_t> helpRealBefore; // GetTickCount64 before the frame that showed it
    std::vector<std::uint64_t> helpRealAfter;  // and after it
};

// Shared by the whole file because FlyUntil takes a plain function pointer, which cannot carry
// captured handles. BuildScene fills it, and the checks still read it after the game has stopped.
FlightCast Cast;
FlightMarks Marks;

const SimVector GunshipAt{100.0f, 200.0f, 60.0f};
const SimVector TransportAt{300.0f, 200.0f, 62.0f};
const SimVector TargetAt{130.0f, 240.0f, 50.0f};
const SimVector FerryAt{500.0f, 200.0f, 61.0f};
const SimVector PlayerDownFromGunship{100.0f, 200.0f, 50.0f};
const SimVector PlayerDownFromTransport{300.0f, 200.0f, 50.0f};
const SimVector PlayerDownFromFerry{500.0f, 200.0f, 50.0f};
constexpr float PlayerWalksAfterFerry = 40.0f; // along y
// Along y this is 200 + 40 + 20 = 260: where the player came down, the walk, and the 20 m ahead at
// which the land command sets a helicopter down.
const SimVector FerryLandsAt{500.0f, 200.0f + PlayerWalksAfterFerry + 20.0f, 50.0f};

std::string ControlText(const GameBinding& binding) {
    return binding.name + std::string(" (") + std::to_string(binding.control) + ")";
}

// Returns the peds in seat order, so that crew[0] is the one in firstSeat: a first seat of 1 and a
// count of 4 fill seats 1 to 4. The expected rope turns pick peds by these indexes.
std::vector<std::int32_t> SeatCrew(std::int32_t vehicle, std::int32_t firstSeat, std::int32_t count) {
    std::vector<std::int32_t> crew;
    for (std::int32_t seat = firstSeat; seat < firstSeat + count; ++seat) {
        crew.push_back(WorldCreatePed("passenger", "sim_ped_crew"));
        WorldSeatPed(crew.back(), vehicle, seat);
    }
    return crew;
}

void BuildScene() {
    Cast.player = World.playerPed;
    Cast.gunship = WorldCreateVehicle("sim_heli_gunship", GunshipAt, 10.0f);
    WorldFindVehicle(Cast.gunship)->speed = 0.5f;
    WorldAddVehicleWeapon(Cast.gunship, "heli_cannon");
    WorldAddVehicleWeapon(Cast.gunship, "heli_rockets");
    WorldSeatPed(Cast.player, Cast.gunship, WorldDriverSeat);
    Cast.gunshipCrew = SeatCrew(Cast.gunship, 1, 2);

    Cast.transport = WorldCreateVehicle("sim_heli_transport", TransportAt, 12.0f);
    // Too fast for a deployment. FlySecondDeployment uses this for the refused request before it
    // lowers the speed.
    WorldFindVehicle(Cast.transport)->speed = 8.0f;
    Cast.transportCrew = SeatCrew(Cast.transport, 1, 4);

    Cast.target = WorldCreateVehicle("sim_van", TargetAt, 0.0f);

    Cast.ferry = WorldCreateVehicle("sim_heli_transport", FerryAt, 11.0f);
    WorldFindVehicle(Cast.ferry)->speed = 1.0f;
    Cast.ferryPilot = WorldCreatePed("own pilot", "sim_ped_crew");
    WorldSeatPed(Cast.ferryPilot, Cast.ferry, WorldDriverSeat);
    // Two calls for one seat each leave seat 2 free, where the player climbs in at the start of
    // the passenger leg.
    Cast.ferryCrew = SeatCrew(Cast.ferry, 1, 1);
    Cast.ferryCrew.push_back(SeatCrew(Cast.ferry, 3, 1).front());
}

// Schedules a release of the binding's control, told in the world's log as it happens.
void ReleaseAt(const GameBinding& binding, std::uint64_t atMs) {
    // The release itself is scheduled here; the empty action on the following line is there for
    // its log text alone.
    WorldReleaseControl(binding.control, atMs);
    WorldAt(atMs, "the player releases " + ControlText(binding) + ": " + binding.role, [] {});
}

// One host frame, with the real time stamped around any help text it shows.
void FlightFrame(std::uint32_t sleepMs = 0) {
    // A frame can show no help text, one or several. Those it adds are found by comparing the
    // list's size before and after, and they share one pair of times, because the exact moment
    // within the frame is not known.
    const std::size_t helpBefore = World.help.size();
    const std::uint64_t before = GetTickCount64();
    RunFrame(sleepMs);
    const std::uint64_t after = GetTickCount64();
    for (std::size_t i = helpBefore; i < World.help.size(); ++i) {
        Marks.helpRealBefore.push_back(before);
        Marks.helpRealAfter.push_back(after);
    }
    NarrateWorldEvents();
}

// Runs a frame before it first asks done, so a condition that already holds still costs one frame.
// The limit counts frames, not milliseconds, and reaching it gives false for the caller to judge.
bool FlyUntil(bool (*done)(), std::uint64_t frameLimit) {
    for (std::uint64_t i = 0; i < frameLimit; ++i) {
        FlightFrame();
        if (done()) {
            return true;
        }
    }
    return false;
}

bool IsOnTheGround(std::int32_t handle, int rappels) {
    // The count must match exactly, so a ped that went down once too often fails. The ped pointer
    // is followed only after StandsOnTheGround has answered true.
    return StandsOnTheGround(handle) && WorldFindPed(handle)->rappelCount == rappels;
}

// The deployment has ended once the pilot has its mission around the player, who is down.
bool DeployedWith(std::int32_t pilot, std::int32_t heli, int playerRappels) {
    // The player's running total tells the legs apart. After the first landing the player already
    // stands on the ground, so the second leg waits for a total of 2 and the third for 3.
    return KeepsHeliOverPlayer(pilot, heli) && IsOnTheGround(Cast.player, playerRappels);
}

bool FirstDeploymentDone() {
    return DeployedWith(CreatedPilot(), Cast.gunship, 1);
}

bool SecondDeploymentDone() {
    return DeployedWith(CreatedPilot(), Cast.transport, 2);
}

bool PassengerLegDeployed() {
    // This helicopter keeps its own pilot, so the mission is looked for on that ped and not on the
    // one CreatedPilot names.
    return DeployedWith(Cast.ferryPilot, Cast.ferry, 3);
}

bool CommandPromptShown() {
    // Looks through all the help texts recorded so far, so the answer stays true in the frames
    // after the prompt appeared.
    for (const SimHelpText& help : World.help) {
        if (help.label == "jamyfafi") {
            return true;
        }
    }
    return false;
}

void FlyFirstDeployment() {
    ReleaseAt(RappelBinding, 500);
    Check(FlyUntil(FirstDeploymentDone, 3000), "first deployment: passengers and player are down, the new "
                                               "pilot flies its mission around the player");
    // Kept for the later parts: the trace and world checks need this handle after the delete
    // command has removed the ped.
    Cast.pilot = CreatedPilot();
}

// The prompt comes round every 10 s of real time: the frames are paced until it does.
void WaitForCommandPrompt() {
    NarrateAside("the player waits below the helicopter; frames now run at real time until the help prompt, "
                 "shown at the start, is due again");
    const std::uint64_t start = GetTickCount64();
    // Waits up to 10000 + 3 * 2000 = 16000 ms, more than the 12000 ms CheckScreenTexts accepts. A
    // prompt that is somewhat late is therefore still recorded and fails there for its timing,
    // with the measured times in the detail.
    while (!CommandPromptShown() && GetTickCount64() - start < PromptPeriodMs + 3 * PromptSlackMs) {
        FlightFrame(PacedFrameMs);
    }
    Check(CommandPromptShown(), "the command prompt came while the helicopter was active");
    // The gap needs the times of two help texts; with fewer, reading index 1 would run past the
    // end.
    if (Marks.helpRealAfter.size() >= 2) {
        char aside[96];
        std::snprintf(aside, sizeof aside, "%.1f s of real time after the first prompt",
                      static_cast<double>(Marks.helpRealAfter[1] - Marks.helpRealAfter[0]) / 1000.0);
        NarrateAside(aside);
    }
}

void CommandTheHelicopter() {
    Marks.commandsBegin = SimHost.trace.size();
    // The times of this part count from here, because the parts before it end when their
    // conditions hold and not at a fixed world time.
    const std::uint64_t t = World.timeMs;
    // The aim is set 50 ms before the attack control goes down, so the target is in place when the
    // first shoot order is due.
    WorldAt(t + 50, "the player aims at " + WorldEntityName(Cast.target),
            [] { World.aimTarget = Cast.target; });
    // Held for 1000 ms, which spans two of the plugin's 500 ms waits. That is why
    // CheckPilotCommands can ask for at least two shoot orders.
    WorldHoldControl(AttackControl, t + 100, t + 1100);
    WorldAt(t + 100, "the player holds INPUT_ATTACK (24)", [] {});
    WorldAt(t + 1100, "the player lets go of INPUT_ATTACK (24)", [] { World.aimTarget = 0; });
    // Comes 700 ms after the attack control is let go, which is longer than the 500 ms wait that
    // follows a shoot order.
    ReleaseAt(WeaponChangeBinding, t + 1800);
    ReleaseAt(LandBinding, t + 2400);
    Check(FlyUntil([] { return HasLanded(Cast.gunship); }, 1500),
          "after land, the gunship set down near the player");
}

void FlySecondDeployment() {
    Marks.secondBegin = SimHost.trace.size();
    const std::uint64_t t = World.timeMs;
    // The player takes the driver's seat, so this deployment has to move the player out of it
    // before the kept pilot can be put there.
    WorldAt(t + 100, "the player climbs into the driver's seat of " + WorldEntityName(Cast.transport),
            [] { WorldSeatPed(Cast.player, Cast.transport, WorldDriverSeat); });
    // This request comes while the transport still does 8 m/s and is the one to be refused. The
    // speed drops at t + 800, and the release at t + 1200 starts the deployment.
    ReleaseAt(RappelBinding, t + 500);
    WorldAt(t + 800, WorldEntityName(Cast.transport) + " slows down from 8 to 2 m/s",
            [] { WorldFindVehicle(Cast.transport)->speed = 2.0f; });
    ReleaseAt(RappelBinding, t + 1200);
    Check(
        FlyUntil(SecondDeploymentDone, 4000),
        "second deployment: four passengers and the player are down and the kept pilot flies the transport");
}

void DeleteTheHelicopter() {
    Marks.deleteBegin = SimHost.trace.size();
    ReleaseAt(DeleteBinding, World.timeMs + 300);
    // The answer is not used here, since CheckWorldAfterTheFlight tests that the transport is
    // gone. After at most 100 frames the flight goes on either way.
    FlyUntil([] { return WorldFindVehicle(Cast.transport) == nullptr; }, 100);
    // The wait above ends as soon as the helicopter has vanished, but its pilot is deleted after
    // it. These frames let the script get through the rest of the command before the next part
    // begins.
    for (int i = 0; i < 20; ++i) {
        FlightFrame();
    }
}

// The player rides along in seat 2 of a helicopter flown by its own pilot, goes down in turn
// with the passengers, then walks on and calls the helicopter down beside them.
void FlyPassengerLeg() {
    Marks.passengerBegin = SimHost.trace.size();
    const std::uint64_t t = World.timeMs;
    NarrateAside("now the player rides as a passenger: " + WorldEntityName(Cast.ferryPilot) + " flies " +
                 WorldEntityName(Cast.ferry) + ", the plugin's pilot is gone");
    WorldAt(t + 100,
            "the player climbs into seat 2 of " + WorldEntityName(Cast.ferry) + ", beside " +
                WorldEntityName(Cast.ferryCrew[0]) + "; " + WorldEntityName(Cast.ferryCrew[1]) +
                " sits in seat 3",
            [] { WorldSeatPed(Cast.player, Cast.ferry, 2); });
    ReleaseAt(RappelBinding, t + 500);
    Check(FlyUntil(PassengerLegDeployed, 4000),
          "passenger leg: the player went down in turn with the passengers and the helicopter's own pilot "
          "flies its mission around the player");
    // Recorded now because the land command later moves this pilot over to seat 0. A check made
    // after the flight could no longer see who sat at the controls when the ropes were done.
    Marks.ferryPilotAtControls = WorldSeatOccupant(Cast.ferry, WorldDriverSeat) == Cast.ferryPilot;
    NarrateAside(WorldEntityName(Cast.ferryPilot) +
                 " stayed at the controls and now keeps the helicopter with "
                 "the player; the player walks on and calls it down");

    Marks.ferryLandBegin = SimHost.trace.size();
    const std::uint64_t down = World.timeMs;
    // The walk comes 500 ms before the land command. A landing computed from the place where the
    // player came down would end at y = 220; one computed from where the player stands now ends at
    // y = 260, so the two can be told apart.
    WorldAt(down + 200, "the player walks 40 m on",
            [] { WorldPlayer().position.y += PlayerWalksAfterFerry; });
    ReleaseAt(LandBinding, down + 700);
    Check(FlyUntil([] { return HasLanded(Cast.ferry); }, 1500),
          "after land, the helicopter's own pilot set it down near the player");
}

// How often the commands occur, all told, in SimHost.trace[begin, end).
std::int64_t CountOf(std::size_t begin, std::size_t end, std::initializer_list<const char*> names) {
    // Adds up the counts of all the names. An expected sum of 0 therefore means that none of them
    // occurs, while any other sum does not tell which name contributed.
    std::size_t count = 0;
    for (const char* name : names) {
        count += CountCommand(begin, end, name);
    }
    return static_cast<std::int64_t>(count);
}

void CheckInOrder(std::size_t from, const std::vector<std::string>& expected, const std::string& what,
                  std::size_t& end) {
    // An empty answer means that every step was found; otherwise the text becomes the failure's
    // detail. The call also sets end for the caller.
    const std::string missing = MissingInOrder(from, expected, end);
    Check(missing.empty(), what, missing);
}

// Yields three arguments as one text, already separated by commas, so a caller passes it to
// CallText as a single list element.
std::string Coordinates(SimVector v) {
    return Flt(v.x) + ", " + Flt(v.y) + ", " + Flt(v.z);
}

// The start of every deployment on `heli`: the permission and the seat count asked, doors 2
// and 3 opened.
std::vector<std::string> DeploymentOpening(const std::string& heli) {
    return {
        CallText("DOES_VEHICLE_ALLOW_RAPPEL", {heli}),
        CallText("GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS", {heli}),
        CallText("SET_VEHICLE_DOOR_OPEN", {heli, "2", "0", "0"}),
        CallText("SET_VEHICLE_DOOR_OPEN", {heli, "3", "0", "0"}),
    };
}

// A ped's turn on the rope: moved into a rope seat of `heli`, then sent down.
std::vector<std::string> RopeTurn(std::int32_t ped, const std::string& heli, const char* seat) {
    return {
        CallText("SET_PED_INTO_VEHICLE", {Int(ped), heli, seat}),
        CallText("TASK_RAPPEL_FROM_HELI", {Int(ped), "1"}),
    };
}

// The parts of an expected trace, one after another.
std::vector<std::string> Steps(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> steps;
    for (const std::vector<std::string>& part : parts) {
        steps.insert(steps.end(), part.begin(), part.end());
    }
    return steps;
}

std::string StayMission(std::int32_t heli, SimVector playerAt, std::int32_t pilot = Cast.pilot) {
    return CallText("TASK_HELI_MISSION", {Int(pilot), Int(heli), "0", Int(Cast.player), Coordinates(playerAt),
                                          "10", "100", "20", "-1", "20", "20", "-1", "0"});
}

void CheckFirstDeployment() {
    const std::string heli = Int(Cast.gunship);
    const std::string pilot = Int(Cast.pilot);
    const std::string player = Int(Cast.player);
    const std::uint32_t model = WorldHash("s_m_y_pilot_01");
    const std::vector<std::string> expected = Steps({
        DeploymentOpening(heli),
        RopeTurn(Cast.gunshipCrew[0], heli, "1"),
        RopeTurn(Cast.gunshipCrew[1], heli, "2"),
        {
            "scriptWait(300)",
            CallText("IS_ANY_PED_RAPPELLING_FROM_HELI", {heli}),
            "scriptWait(500)",
            CallText("SET_PED_INTO_VEHICLE", {player, heli, "1"}),
            CallText("GET_HASH_KEY", {"\"s_m_y_pilot_01\""}),
            CallText("REQUEST_MODEL", {Hash(model)}),
            "scriptWait(5)",
            CallText("CREATE_PED_INSIDE_VEHICLE", {heli, "29", Hash(model), "-1", "1", "1"}),
            CallText("DOES_VEHICLE_HAVE_WEAPONS", {heli}),
            CallText("GET_CURRENT_PED_VEHICLE_WEAPON", {pilot, Var}),
            CallText("SET_PED_FIRING_PATTERN", {pilot, Hash(ExpectedCannonFiringPattern)}),
            CallText("SET_BLOCKING_OF_NON_TEMPORARY_EVENTS", {pilot, "1"}),
            CallText("SET_MODEL_AS_NO_LONGER_NEEDED", {Hash(model)}),
            CallText("TASK_RAPPEL_FROM_HELI", {player, "1"}),
            "scriptWait(300)",
            CallText("IS_VEHICLE_SEAT_FREE", {heli, "1", "0"}),
            CallText("IS_ANY_PED_RAPPELLING_FROM_HELI", {heli}),
            CallText("GET_ENTITY_COORDS", {player, "1"}),
            StayMission(Cast.gunship, PlayerDownFromGunship),
        },
    });
    std::size_t end = 0;
    CheckInOrder(
        0, expected,
        "first deployment, in order: doors 2 and 3, the pair of passengers from seats 1 and 2 waited out "
        "until the game started their ropes, the player into seat 1, a new pilot from the loaded model with "
        "the cannon's firing pattern, the player down and waited out in turn, the mission",
        end);
    const std::vector<std::string> pairWait = {
        "scriptWait(300)",
        CallText("IS_VEHICLE_SEAT_FREE", {heli, "1", "0"}),
        CallText("GET_PED_IN_VEHICLE_SEAT", {heli, "1", "0"}),
        "scriptWait(100)",
        CallText("IS_VEHICLE_SEAT_FREE", {heli, "1", "0"}),
        CallText("IS_VEHICLE_SEAT_FREE", {heli, "2", "0"}),
        CallText("IS_ANY_PED_RAPPELLING_FROM_HELI", {heli}),
        CallText("SET_PED_INTO_VEHICLE", {player, heli, "1"}),
    };
    const std::size_t order = FindCommandFrom(0, "TASK_RAPPEL_FROM_HELI");
    CheckInOrder(
        order, pairWait,
        "the pair's seats were asked about every 100 ms until the game had started both ropes, 0.7 s "
        "after the orders, and only then was anyone moved into seat 1",
        end);
    std::size_t freed = FindCommandFrom(order, "IS_VEHICLE_SEAT_FREE");
    while (freed < SimHost.trace.size() && SimHost.trace[freed].result == 0) {
        freed = FindCommandFrom(freed + 1, "IS_VEHICLE_SEAT_FREE");
    }
    CheckEqual(freed < SimHost.trace.size()
                   ? static_cast<std::int64_t>(SimHost.trace[freed].timeMs - SimHost.trace[order].timeMs)
                   : -1,
               static_cast<std::int64_t>(World.ropeDelayMs),
               "the game started the first rope 0.7 s after its order, and the plugin saw seat 1 free then");
    CheckEqual(CountOf(0, Marks.commandsBegin, {"CREATE_PED_INSIDE_VEHICLE"}), 1, "one pilot was created");
}

void CheckPilotCommands() {
    const std::string heli = Int(Cast.gunship);
    const std::string pilot = Int(Cast.pilot);
    const std::string player = Int(Cast.player);
    const SimVector landingPoint{PlayerDownFromGunship.x, PlayerDownFromGunship.y + 20.0f,
                                 PlayerDownFromGunship.z};
    const std::vector<std::string> expected = {
        CallText("PLAYER_ID", {}),
        CallText("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", {Int(World.playerId), Var}),
        CallText("GET_ENTITY_COORDS", {Int(Cast.target), "0"}),
        CallText("SET_VEHICLE_SHOOT_AT_TARGET", {pilot, Int(Cast.target), Coordinates(TargetAt)}),
        "scriptWait(500)",
        CallText("GET_ENTITY_COORDS", {player, "1"}),
        StayMission(Cast.gunship, PlayerDownFromGunship),
        CallText("SET_CURRENT_PED_VEHICLE_WEAPON", {pilot, Hash(WorldHash("heli_rockets"))}),
        CallText("SET_PED_FIRING_PATTERN", {pilot, Hash(ExpectedRocketFiringPattern)}),
        CallText("OPEN_SEQUENCE_TASK", {Var}),
        CallText("GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS", {player, "0", "20", "0"}),
        CallText("TASK_HELI_MISSION", {"0", heli, "0", "0", Coordinates(landingPoint), "4", "100", "20", "-1",
                                       "20", "-10", "-1", "32"}),
        CallText("TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT", {"0", heli, "0"}),
        CallText("TASK_WARP_PED_INTO_VEHICLE", {"0", heli, "0"}),
        "CLOSE_SEQUENCE_TASK(*",
        "TASK_PERFORM_SEQUENCE(" + pilot + ", *",
        CallText("CLEAR_SEQUENCE_TASK", {Var}),
    };
    std::size_t end = 0;
    CheckInOrder(Marks.commandsBegin, expected,
                 "attack at the aimed van, weapon change to rockets, then the land sequence, in order", end);

    std::size_t onTarget = 0;
    for (const SimShootOrder& order : World.shootOrders) {
        onTarget += order.driver == Cast.pilot && order.entity == Cast.target &&
                    order.target.x == TargetAt.x && order.target.y == TargetAt.y &&
                    order.target.z == TargetAt.z;
    }
    Check(onTarget >= 2 && onTarget == World.shootOrders.size(),
          "holding attack for a second gave a shoot order every 500 ms, all at the van",
          std::to_string(onTarget) + " of " + std::to_string(World.shootOrders.size()) +
              " orders at the van");
    CheckEqual(CountOf(Marks.commandsBegin, Marks.secondBegin, {"TASK_PERFORM_SEQUENCE"}), 1,
               "one land sequence was performed");
}

void CheckSecondDeployment() {
    const std::string heli = Int(Cast.transport);
    const std::string pilot = Int(Cast.pilot);
    const std::string player = Int(Cast.player);
    const std::vector<std::int32_t>& crew = Cast.transportCrew;
    // Both requests ask this question, the refused one first. The second search starts one entry
    // later so that it does not find the same call again, and the calls between the two belong to
    // the refused request.
    const std::size_t refusal = FindCommandFrom(Marks.secondBegin, "DOES_VEHICLE_ALLOW_RAPPEL");
    const std::size_t deployment = FindCommandFrom(refusal + 1, "DOES_VEHICLE_ALLOW_RAPPEL");
    CheckEqual(CountOf(refusal, deployment, {"GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS"}), 0,
               "the request at 8 m/s was refused before any deployment step");
    // There are two rope seats, so four passengers need two rounds. crew[2] and crew[3] sit in
    // seats 3 and 4 and have to be moved to seats 1 and 2, which the first pair has left.
    const std::vector<std::string> expected = Steps({
        DeploymentOpening(heli),
        RopeTurn(crew[0], heli, "1"),
        RopeTurn(crew[1], heli, "2"),
        {"scriptWait(300)"},
        RopeTurn(crew[2], heli, "1"),
        RopeTurn(crew[3], heli, "2"),
        {
            "scriptWait(300)",
            CallText("SET_PED_INTO_VEHICLE", {player, heli, "1"}),
            CallText("SET_PED_INTO_VEHICLE", {pilot, heli, "-1"}),
            CallText("TASK_RAPPEL_FROM_HELI", {player, "1"}),
            StayMission(Cast.transport, PlayerDownFromTransport),
        },
    });
    std::size_t end = 0;
    CheckInOrder(
        deployment, expected,
        "second deployment, in order: two pairs of passengers, seats 3 and 4 moved to the rope seats, the "
        "kept pilot into the driver's seat, the player down, the mission",
        end);
    CheckEqual(CountOf(deployment, Marks.deleteBegin,
                       {"CREATE_PED_INSIDE_VEHICLE", "REQUEST_MODEL", "GET_HASH_KEY"}),
               0, "the kept pilot was reused: no model asked for, no ped made");

    // DELETE_ENTITY gets its handle through a pointer, so its entry does not say what was deleted.
    // The call before each one names the entity, which is why the four are checked as a sequence.
    const std::vector<std::string> deletion = {
        CallText("SET_ENTITY_AS_MISSION_ENTITY", {heli, "1", "1"}),
        CallText("DELETE_ENTITY", {Var}),
        CallText("SET_ENTITY_AS_MISSION_ENTITY", {pilot, "1", "1"}),
        CallText("DELETE_ENTITY", {Var}),
    };
    CheckInOrder(Marks.deleteBegin, deletion,
                 "delete: the helicopter, then the pilot, each taken over for the script first", end);
}

void CheckPassengerLeg() {
    const std::string heli = Int(Cast.ferry);
    const std::string pilot = Int(Cast.ferryPilot);
    const std::string player = Int(Cast.player);
    const std::vector<std::int32_t>& crew = Cast.ferryCrew;
    const std::size_t deployment = FindCommandFrom(Marks.passengerBegin, "DOES_VEHICLE_ALLOW_RAPPEL");
    const std::vector<std::string> expected = Steps({
        DeploymentOpening(heli),
        {
            CallText("IS_VEHICLE_SEAT_FREE", {heli, "-1", "0"}),
            CallText("GET_PED_IN_VEHICLE_SEAT", {heli, "-1", "0"}),
            CallText("IS_PED_DEAD_OR_DYING", {pilot, "1"}),
            CallText("DOES_VEHICLE_HAVE_WEAPONS", {heli}),
            CallText("SET_BLOCKING_OF_NON_TEMPORARY_EVENTS", {pilot, "1"}),
        },
        RopeTurn(crew[0], heli, "1"),
        RopeTurn(Cast.player, heli, "2"),
        {"scriptWait(300)"},
        RopeTurn(crew[1], heli, "1"),
        {
            "scriptWait(300)",
            CallText("IS_ANY_PED_RAPPELLING_FROM_HELI", {heli}),
            "scriptWait(500)",
            CallText("GET_VEHICLE_PED_IS_IN", {player, "0"}),
            CallText("GET_ENTITY_COORDS", {player, "1"}),
            StayMission(Cast.ferry, PlayerDownFromFerry, Cast.ferryPilot),
        },
    });
    std::size_t end = 0;
    CheckInOrder(
        deployment, expected,
        "passenger leg, in order: the driver's seat asked and its own pilot kept at the controls before "
        "anyone goes down, the player from seat 2 paired with the passenger of seat 1, the one from seat 3 "
        "after them, each rope waited out, the player found off the helicopter, the mission around them",
        end);
    CheckEqual(CountOf(deployment, Marks.ferryLandBegin, {"TASK_RAPPEL_FROM_HELI"}), 3,
               "three rope orders: the two passengers and the player, the player's once");
    CheckEqual(
        CountOf(deployment, Marks.ferryLandBegin, {"SET_PED_INTO_VEHICLE"}), 3,
        "three seat moves, to the rope seats only: the own pilot was never moved, nor the player again");
    CheckEqual(CountOf(deployment, Marks.ferryLandBegin, {"CREATE_PED_INSIDE_VEHICLE", "GET_HASH_KEY"}), 0,
               "no pilot was made for a helicopter that has one");
    Check(Marks.ferryPilotAtControls,
          "the helicopter's own pilot was still at the controls when the player was down");

    const SimVehicle* ferry = WorldFindVehicle(Cast.ferry);
    Check(ferry != nullptr && ferry->heightAboveGround == 0.0f && ferry->position.x == FerryLandsAt.x &&
              ferry->position.y == FerryLandsAt.y,
          "it followed the player: landed 20 m ahead of where the player had walked to");
    const SimPed* ferryPilot = WorldFindPed(Cast.ferryPilot);
    Check(ferryPilot != nullptr && ferryPilot->vehicle == Cast.ferry && ferryPilot->seat == 0,
          "its own pilot moved over to seat 0 for the player");
}

void CheckWorldAfterTheFlight() {
    Check(WorldFindVehicle(Cast.transport) == nullptr, "the deleted transport is gone from the world");
    Check(WorldFindPed(Cast.pilot) == nullptr, "and so is its pilot");
    const SimVehicle* gunship = WorldFindVehicle(Cast.gunship);
    // The player came down at y = 200 and the landing point lies 20 m further, hence 220. The null
    // test comes first, so a missing gunship fails the check without being read.
    Check(gunship != nullptr && gunship->heightAboveGround == 0.0f && gunship->position.y == 220.0f,
          "the landed gunship stands 20 m ahead of where the player was");
    // One bit for each door number: doors 2 and 3 are 4 + 8 = 0xC. Comparing with the whole mask
    // asks for both, where a test for nonzero would be content with one.
    Check(gunship != nullptr && (gunship->doorsOpen & 0xC) == 0xC, "with its doors 2 and 3 open");
    Check((WorldRappelPermissionWord(Cast.gunship) & WorldRappelPermissionBit) != 0,
          "the gunship's rappel permission bit stays set");
    std::size_t down = 0;
    for (const std::vector<std::int32_t>* crew : {&Cast.gunshipCrew, &Cast.transportCrew, &Cast.ferryCrew}) {
        for (const std::int32_t passenger : *crew) {
            // Adds 1 for a passenger who went down exactly once. Someone left aboard or sent down
            // twice adds 0 and makes the total fall short of 2 + 4 + 2 = 8.
            down += IsOnTheGround(passenger, 1);
        }
    }
    CheckEqual(static_cast<std::int64_t>(down), 8,
               "all eight passengers rappelled once and stand on the ground");
    Check(IsOnTheGround(Cast.player, 3), "the player rappelled three times and stands on the ground");
    const SimModel* model = WorldFindModel("s_m_y_pilot_01");
    // One request although there were three deployments: the second reused the pilot and the third
    // had its own. The equal release count shows that the model was given back.
    Check(model != nullptr && model->requestCount == 1 && model->releaseCount == 1,
          "the pilot model was requested and released once, for the one pilot made");
    CheckNoProtocolBreach();
    CheckNoWorldMisuse();
}

// Lists a help text for a failure's detail, the label first and then its pieces in quotes. A text
// without pieces leaves nothing after the colon.
std::string Pieces(const SimHelpText& help) {
    std::string text;
    for (const std::string& piece : help.pieces) {
        text += (text.empty() ? "\"" : ", \"") + piece + "\"";
    }
    return help.label + ": " + text;
}

void CheckScreenTexts() {
    // The whole list is compared, so an extra, missing or swapped text fails. The first comes from
    // the weapon change in the gunship, the second from the request made at 8 m/s.
    Check(WorldFeedTexts() == std::vector<std::string>{"Rockets Selected", "Cannot rappel, Slow Down"},
          "the feed showed \"Rockets Selected\", then \"Cannot rappel, Slow Down\", and nothing else",
          "shown " + QuotedList(WorldFeedTexts()));
    const SimFeedItem* standing = WorldStandingNotification();
    // The older item must be marked as removed while the newer one still stands, so a plugin that
    // merely added the second below the first would fail.
    Check(standing != nullptr && standing->text == "Cannot rappel, Slow Down" && World.feed.front().removed,
          "the second notification took the first one's place");

    // Built from the binding's name, as are the command texts below, so the expected prompts
    // follow the bindings table.
    const std::string rappel = std::string("~") + RappelBinding.name + "~ to Rappel";
    const std::vector<std::string> command = {std::string("~") + LandBinding.name + "~ to Land~n~",
                                              std::string("~") + DeleteBinding.name + "~ to Delete~n~",
                                              std::string("~") + WeaponChangeBinding.name +
                                                  "~ to Change Weapon~n~"};
    // Guards every use of the second help text, so that a flight with too few prompts ends in
    // failed checks and not in a read past the end of the list.
    const bool two = World.help.size() >= 2;
    Check(!World.help.empty() && World.help[0].label == "STRING" &&
              World.help[0].pieces == std::vector<std::string>{rappel} && World.help[0].shownAtMs == 0,
          "the first frame, in the gunship, showed the rappel prompt \"" + rappel + "\"",
          World.help.empty() ? "no help text" : Pieces(World.help[0]));
    Check(two && World.help[1].label == "jamyfafi" && World.help[1].pieces == command &&
              World.help[1].durationMs == 5000,
          "the next prompt was the command prompt: land, delete and, with two weapons, change weapon",
          two ? Pieces(World.help[1]) : "no second help text");
    if (two && Marks.helpRealAfter.size() >= 2) {
        // The true gap lies between these two bounds. If the first prompt came between 0 and 20 ms
        // and the second between 10010 and 10030 ms, it is at least 9990 and at most 10030 ms. The
        // check fails only when this whole range lies at or below 10000 ms or above 12000 ms.
        const std::uint64_t latest = Marks.helpRealAfter[1] - Marks.helpRealBefore[0];
        const std::uint64_t earliest = Marks.helpRealBefore[1] - Marks.helpRealAfter[0];
        Check(latest > PromptPeriodMs && earliest <= PromptPeriodMs + PromptSlackMs,
              "it came once 10 s of real time had passed since the first, and not much later",
              "between " + std::to_string(earliest) + " and " + std::to_string(latest) + " ms");
    }
}

} // namespace

void RunFlightScenario() {
    // The world has to be reset before the scene is built, because BuildScene takes the player's
    // ped from it and places everyone around that ped.
    ResetWorld();
    BuildScene();
    NarrateOpening();
    if (!StartGame()) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    // The parts depend on this order. Each continues from the world the one before left behind:
    // the pilot made first is reused in the second deployment and then deleted, and the player's
    // rappel total rises from 1 to 3.
    FlyFirstDeployment();
    WaitForCommandPrompt();
    CommandTheHelicopter();
    FlySecondDeployment();
    DeleteTheHelicopter();
    FlyPassengerLeg();
    // Stopping comes before the checks, so the trace has its final length and the unload has
    // closed the log by the time the file is read.
    Check(StopGame(), "the game unloads the plugin");

    CheckFirstDeployment();
    CheckPilotCommands();
    CheckSecondDeployment();
    CheckPassengerLeg();
    CheckWorldAfterTheFlight();
    CheckScreenTexts();
    CheckHeliCrewLog(ReadWholeFile(CurrentFolder() + "HeliCrew.log"), GameFile("HeliCrew.ini"),
                     "the flight's log, every part of the game found");
    if (IsNarrating()) {
        NarrateHeliCrewLog();
        ReportSliceTimes();
    }
}
