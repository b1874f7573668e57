// The player's input and the scene's schedule: controls held on a timetable, the entity the
// player aims at, and actions that run at set times.
#include <string>
#include <utility>

#include "world.h"
#include "world_command_words.h"
#include "world_internal.h"

namespace SimWorld {

// Runs the scene's timetable against World.timeMs, which the frame step advances before it calls
// RunDueEvents. Due events run earliest first, ties in the order added, and the list is searched
// afresh after each action, so one that schedules something already due sees it run in the same
// frame. Control holds keep no pressed state: each query compares their times with the clock.
void RunDueEvents() {
    for (;;) {
        auto due = World.events.end();
        for (auto it = World.events.begin(); it != World.events.end(); ++it) {
            if (it->timeMs <= World.timeMs && (due == World.events.end() || it->timeMs < due->timeMs)) {
                due = it;
            }
        }
        if (due == World.events.end()) {
            return;
        }
        // The event leaves the list before its action runs, because the action may call WorldAt
        // and so move the vector's elements.
        SimScheduledEvent event = std::move(*due);
        World.events.erase(due);
        if (!event.description.empty()) {
            WorldLog(event.description);
        }
        event.action();
    }
}

void IsControlPressed(Args args, Result result) {
    ReturnBool(result, Int(args, 0) == 0 && WorldIsControlPressed(Int(args, 1)));
}

void IsControlJustReleased(Args args, Result result) {
    ReturnBool(result, Int(args, 0) == 0 && WorldIsControlJustReleased(Int(args, 1)));
}

void GetEntityPlayerIsFreeAimingAt(Args args, Result result) {
    // An unknown or deleted target counts as dead here, and the caller's variable is written only
    // on true.
    const bool aiming =
        Int(args, 0) == World.playerId && World.aimTarget != 0 && !IsEntityDead(World.aimTarget);
    if (aiming) {
        WriteVariable(args, 1, static_cast<std::uint32_t>(World.aimTarget));
    }
    ReturnBool(result, aiming);
}

} // namespace SimWorld

void WorldHoldControl(std::int32_t control, std::uint64_t fromMs, std::uint64_t toMs) {
    World.controls.push_back(SimControlHold{control, fromMs, toMs});
}

void WorldReleaseControl(std::int32_t control, std::uint64_t atMs) {
    // A release at 500 is a hold from 490 to 500. Below one frame the start stays at 0, as the
    // unsigned subtraction would wrap.
    WorldHoldControl(control, atMs >= WorldFrameMs ? atMs - WorldFrameMs : 0, atMs);
}

bool WorldIsControlPressed(std::int32_t control) {
    for (const SimControlHold& hold : World.controls) {
        if (hold.control == control && hold.fromMs <= World.timeMs && World.timeMs < hold.toMs) {
            return true;
        }
    }
    return false;
}

bool WorldIsControlJustReleased(std::int32_t control) {
    for (const SimControlHold& hold : World.controls) {
        // The window is one frame wide: with toMs 505, only the frame at 510 answers true.
        if (hold.control == control && hold.toMs <= World.timeMs && World.timeMs < hold.toMs + WorldFrameMs) {
            return true;
        }
    }
    return false;
}

void WorldAt(std::uint64_t timeMs, const std::string& description, std::function<void()> action) {
    World.events.push_back(SimScheduledEvent{timeMs, description, std::move(action)});
}
