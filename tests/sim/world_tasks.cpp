// Orders for peds: rappels whose rope starts late or never and then takes time, helicopter
// missions and the harm a heading or a target aboard does, task sequences that are opened (or
// refused), filled, closed, performed and cleared, and the landing a performed sequence plays out
// after a while.
#include <cstdio>
#include <string>
#include <vector>

#include "world.h"
#include "world_command_words.h"
#include "world_internal.h"

namespace SimWorld {
namespace {

// The kind is a plain text that is compared here, in GiveTask and in PlayOutSequence, so a changed
// spelling has to be changed in all of them. Kinds without details of their own are named as they
// are.
std::string DescribeTask(const SimTask& task) {
    if (task.kind == "heli mission") {
        return "mission " + std::to_string(task.mission.missionType) + " to " +
               FormatVector(task.mission.destination);
    }
    if (task.kind == "warp into vehicle") {
        return "warp into " + SeatName(task.seat) + " of " + WorldEntityName(task.vehicle);
    }
    return task.kind;
}

// Gives a ped an order, or files it into the open sequence when the ped is 0.
void GiveTask(std::int32_t pedHandle, const SimTask& task) {
    if (pedHandle == 0) {
        // Without an open sequence there is nowhere to file the order, so it is logged and
        // dropped.
        if (World.openSequence == 0) {
            WorldLog("an order for nobody is ignored: " + DescribeTask(task));
            return;
        }
        World.sequences[World.openSequence].tasks.push_back(task);
        return;
    }
    SimPed* ped = WorldFindPed(pedHandle);
    if (ped == nullptr) {
        WorldLog("an order for " + WorldEntityName(pedHandle) + " is ignored: " + DescribeTask(task));
        return;
    }
    ped->tasks.push_back(task);
    // A mission filed into a sequence does not reach this line. It enters the ped's mission list
    // only when the sequence is performed and the task is given to a real ped.
    if (task.kind == "heli mission") {
        ped->missions.push_back(task.mission);
    }
}

// A warp order carried out: the ped takes the seat, throwing out whoever holds it.
void Warp(SimPed& ped, const SimTask& task) {
    // The vehicle and seat are checked when the warp is carried out, not when it is ordered,
    // because the vehicle may have been deleted in between. In that case the order lapses without
    // a log line.
    SimVehicle* vehicle = WorldFindVehicle(task.vehicle);
    if (vehicle != nullptr && IsSeat(*vehicle, task.seat)) {
        SeatPed(ped, *vehicle, task.seat, "TASK_WARP_PED_INTO_VEHICLE");
        WorldLog(WorldEntityName(ped.handle) + " moves to " + SeatName(task.seat));
    }
}

// Why a ped ordered to rappel from that helicopter cannot begin; empty when it can.
std::string RappelRefusal(const SimPed& ped, std::int32_t heliHandle) {
    // The pointer may be null here; the test below checks it before the model is read. The ped
    // must still sit in the very helicopter named in the order, so one that changed vehicles is
    // refused.
    const SimVehicle* heli = WorldFindVehicle(heliHandle);
    if (!ped.alive) {
        return "is dead";
    }
    if (heli == nullptr || ped.vehicle != heliHandle || !IsHeliModel(heli->model)) {
        return "is not in a helicopter";
    }
    if (ped.seat == WorldDriverSeat) {
        return "sits in the driver's seat";
    }
    if ((WorldRappelPermissionWord(heliHandle) & WorldRappelPermissionBit) == 0) {
        return "is in a helicopter that does not allow rappelling";
    }
    return {};
}

// A landing sequence plays out after a while: the aircraft sets down at the mission's point
// and the ped warps where the sequence says, unless the ped has had other orders since.
void PlayOutSequence(std::int32_t pedHandle, const std::vector<SimTask>& tasks, std::size_t taskCount) {
    SimPed* ped = WorldFindPed(pedHandle);
    // An unchanged number of tasks shows that no order came since. A ped with 2 tasks that
    // performs a sequence of 2 has 4; one more order makes it 5, and the landing is dropped.
    if (ped == nullptr || ped->tasks.size() != taskCount) {
        return;
    }
    // Tasks play out in the sequence's order and all at this one moment, so a warp filed after the
    // landing finds the aircraft already on the ground.
    for (const SimTask& task : tasks) {
        if (task.kind == "heli mission" && task.mission.missionType == 4) {
            if (SimVehicle* aircraft = WorldFindVehicle(task.mission.aircraft)) {
                // The height is that of the ground below the aircraft before it moves, while x and
                // y come from the mission.
                const SimVector ground = GroundBelow(*aircraft);
                aircraft->position =
                    SimVector{task.mission.destination.x, task.mission.destination.y, ground.z};
                aircraft->heightAboveGround = 0.0f;
                aircraft->speed = 0.0f;
                WorldLog(WorldEntityName(aircraft->handle) + " has landed at " +
                         FormatVector(aircraft->position));
            }
        } else if (task.kind == "warp into vehicle") {
            Warp(*ped, task);
        }
    }
}

} // namespace

void LandRappellers() {
    for (auto& [handle, ped] : World.peds) {
        // A ped lands in the first pass whose time has reached landsAtMs: with 5000 it still hangs
        // at 4999 and lands at 5000. A ped with rappellingFrom 0 is on no rope.
        if (ped.rappellingFrom == 0 || ped.landsAtMs > World.timeMs) {
            continue;
        }
        // If the helicopter no longer exists, the ped keeps its position, but its rappel still
        // ends below.
        if (const SimVehicle* heli = WorldFindVehicle(ped.rappellingFrom)) {
            ped.position = GroundBelow(*heli);
        }
        ped.rappellingFrom = 0;
        WorldLog(WorldEntityName(handle) + " lands on the ground");
    }
}

void StartOrderedRappels() {
    for (auto& [handle, ped] : World.peds) {
        const std::int32_t heli = ped.rappelOrderedFrom;
        if (heli == 0 || ped.ropeStartsAtMs > World.timeMs) {
            continue;
        }
        ped.rappelOrderedFrom = 0;
        const std::string refusal = RappelRefusal(ped, heli);
        if (!refusal.empty()) {
            WorldLog(WorldEntityName(handle) + " cannot rappel: " + refusal);
            continue;
        }
        const std::int32_t seat = ped.seat;
        Unseat(ped);
        ped.rappellingFrom = heli;
        ped.landsAtMs = World.timeMs + World.rappelDurationMs;
        ++ped.rappelCount;
        WorldLog(WorldEntityName(handle) + " rappels from " + SeatName(seat));
    }
}

// Only a ped on the rope counts: one ordered down and still in its seat does not.
void IsAnyPedRappellingFromHeli(Args args, Result result) {
    const std::int32_t heli = Int(args, 0);
    bool any = false;
    for (const auto& [handle, ped] : World.peds) {
        any = any || (heli != 0 && ped.rappellingFrom == heli);
    }
    ReturnBool(result, any);
}

// The order alone: the ped keeps its seat until the host begins the rope, a frame or seconds later,
// or for good when the host ignores the order.
void TaskRappelFromHeli(Args args, Result) {
    const std::int32_t handle = Int(args, 0);
    SimPed* ped = WorldFindPed(handle);
    if (ped == nullptr) {
        WorldLog("a rappel order for " + WorldEntityName(handle) + " is ignored");
        return;
    }
    ped->tasks.push_back(SimTask{"rappel", {}, ped->vehicle, ped->seat});
    if (ped->vehicle == 0) {
        WorldLog(WorldEntityName(handle) + " cannot rappel: is not in a helicopter");
        return;
    }
    const std::uint64_t delay = ped->ropeDelayMs.value_or(World.ropeDelayMs);
    ped->rappelOrderedFrom = ped->vehicle;
    ped->ropeStartsAtMs = delay == WorldNever ? WorldNever : World.timeMs + delay;
    WorldLog(WorldEntityName(handle) + " is ordered to rappel from " + SeatName(ped->seat) +
             (delay == WorldNever ? ", an order the host ignores" : ""));
}

namespace {

// A heading of 0 or more holds the nose on that compass heading, whichever way the helicopter flies;
// -1 leaves it to the pilot. A mission around a ped who sits in the helicopter itself has the pilot
// fly after its own passenger.
void JudgeHeliMission(const SimHeliMission& mission) {
    if (!(mission.heading < 0.0f)) {
        char heading[32];
        std::snprintf(heading, sizeof heading, "%.1f", static_cast<double>(mission.heading));
        World.errors.push_back("TASK_HELI_MISSION gave " + WorldEntityName(mission.aircraft) +
                               " the heading " + heading + ": its nose stays on it whichever way it flies");
    }
    const SimPed* target = WorldFindPed(mission.targetPed);
    if (target != nullptr && mission.aircraft != 0 && target->vehicle == mission.aircraft) {
        World.errors.push_back("TASK_HELI_MISSION sent " + WorldEntityName(mission.aircraft) + " around " +
                               WorldEntityName(mission.targetPed) + ", who sits in it");
    }
}

} // namespace

void TaskHeliMission(Args args, Result) {
    SimTask task{"heli mission", {}, Int(args, 1), 0};
    task.mission = SimHeliMission{Int(args, 1),    Int(args, 2),
                                  Int(args, 3),    SimVector{Float(args, 4), Float(args, 5), Float(args, 6)},
                                  Int(args, 7),    Float(args, 8),
                                  Float(args, 9),  Float(args, 10),
                                  Int(args, 11),   Int(args, 12),
                                  Float(args, 13), Int(args, 14),
                                  World.timeMs};
    JudgeHeliMission(task.mission);
    const std::int32_t pilot = Int(args, 0);
    GiveTask(pilot, task);
    if (pilot != 0 && WorldFindPed(pilot) != nullptr) {
        WorldLog(WorldEntityName(pilot) + " flies mission " + std::to_string(task.mission.missionType) +
                 " around " + WorldEntityName(task.mission.targetPed) + " at " +
                 FormatVector(task.mission.destination));
    }
}

void OpenSequenceTask(Args args, Result) {
    if (World.openSequence != 0) {
        World.errors.push_back("OPEN_SEQUENCE_TASK while sequence " + std::to_string(World.openSequence) +
                               " is still open");
    }
    if (World.sequencesRefused) {
        WriteVariable(args, 0, 0);
        WorldLog("the host has no task sequence to give: OPEN_SEQUENCE_TASK leaves the id 0");
        return;
    }
    const std::int32_t id = World.nextSequenceId++;
    World.sequences[id] = SimSequence{};
    World.openSequence = id;
    WriteVariable(args, 0, static_cast<std::uint32_t>(id));
}

void CloseSequenceTask(Args args, Result) {
    const std::int32_t id = Int(args, 0);
    // openSequence is 0 while none is open, so an id of 0 has to be refused separately or it would
    // match.
    if (id == 0 || id != World.openSequence) {
        World.errors.push_back("CLOSE_SEQUENCE_TASK(" + std::to_string(id) +
                               ") of a sequence that is not open");
        return;
    }
    World.sequences[id].closed = true;
    World.openSequence = 0;
}

void TaskPerformSequence(Args args, Result) {
    const std::int32_t pedHandle = Int(args, 0);
    const auto found = World.sequences.find(Int(args, 1));
    if (found == World.sequences.end() || !found->second.closed) {
        World.errors.push_back("TASK_PERFORM_SEQUENCE of sequence " + std::to_string(Int(args, 1)) +
                               ", which is not a closed sequence");
        return;
    }
    SimPed* ped = WorldFindPed(pedHandle);
    if (ped == nullptr) {
        WorldLog("a sequence for " + WorldEntityName(pedHandle) + " is ignored");
        return;
    }
    // A copy, because the script may clear the sequence right after ordering it, while the
    // scheduled landing still needs its tasks.
    const std::vector<SimTask> tasks = found->second.tasks;
    std::string description;
    for (const SimTask& task : tasks) {
        // GiveTask only records the tasks with the ped. The landing and a warp take effect later,
        // in PlayOutSequence.
        GiveTask(pedHandle, task);
        description += (description.empty() ? "" : ", ") + DescribeTask(task);
    }
    WorldLog(WorldEntityName(pedHandle) + " performs sequence " + std::to_string(found->first) + ": " +
             description);
    // Counted after the sequence's own tasks were added, so that only orders coming later make the
    // number differ.
    const std::size_t taskCount = ped->tasks.size();
    WorldAt(World.timeMs + World.landingDurationMs, "",
            [pedHandle, tasks, taskCount] { PlayOutSequence(pedHandle, tasks, taskCount); });
}

void ClearSequenceTask(Args args, Result) {
    // The id is read from the script's variable, which is set to 0 at the end even when the
    // sequence was unknown.
    const std::int32_t id = ReadVariable(args, 0);
    if (World.sequences.erase(id) == 0) {
        World.errors.push_back("CLEAR_SEQUENCE_TASK of unknown sequence " + std::to_string(id));
    }
    // Without this reset openSequence would name an erased sequence, and the next order for ped 0
    // would silently create it again through the map's index.
    if (id != 0 && id == World.openSequence) {
        World.errors.push_back("CLEAR_SEQUENCE_TASK of the sequence still open");
        World.openSequence = 0;
    }
    WriteVariable(args, 0, 0);
}

// The order is recorded but not carried out: the ped keeps its seat.
void TaskShuffleToNextVehicleSeat(Args args, Result) {
    GiveTask(Int(args, 0), SimTask{"shuffle to next seat", {}, Int(args, 1), Int(args, 2)});
}

// Carried out at the host's next frame, like every task.
void TaskWarpPedIntoVehicle(Args args, Result) {
    const std::int32_t pedHandle = Int(args, 0);
    const SimTask task{"warp into vehicle", {}, Int(args, 1), Int(args, 2)};
    GiveTask(pedHandle, task);
    // In an open sequence the warp waits until the sequence plays out, so nothing is scheduled
    // here.
    if (pedHandle == 0) {
        return;
    }
    // One millisecond later keeps the warp out of the present moment, so the script still finds
    // the ped in its old seat right after the call. The handle is captured and not the pointer,
    // since the ped may be deleted by then.
    WorldAt(World.timeMs + 1, "", [pedHandle, task] {
        if (SimPed* ped = WorldFindPed(pedHandle)) {
            Warp(*ped, task);
        }
    });
}

} // namespace SimWorld
