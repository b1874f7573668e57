#include "crew/ropes.h"

#include "crew/crew_state.h"
#include "crew/seats.h"
#include "host/commands.h"
#include "host/script_hook.h"
#include "platform/platform.h"

namespace {

constexpr float RappelArgument = 1.0f;
// A rope that starts within the first pause costs no further question.
constexpr std::uint32_t RopePauseMs = 300;
constexpr std::uint32_t SeatPollMs = 100;
// Scripts wait up to this long for a rope to start; an order the host has not carried out by
// then it is taken to ignore.
constexpr std::uint64_t RopeStartLimitMs = 3000;
constexpr std::uint32_t RappelPollMs = 500;

bool EveryoneLeft(const RopeOrders& orders) {
    for (const RopeOrder& order : orders) {
        if (SeatOccupant(ActiveHeli.helicopter, order.seat) == order.ped) {
            return false;
        }
    }
    return true;
}

// Answers whether every seat was left within the limit.
bool WaitForSeatsLeft(const RopeOrders& orders, std::uint64_t orderedAt) {
    scriptWait(RopePauseMs);
    bool left = EveryoneLeft(orders);
    while (!left && Platform::TickCount() - orderedAt < RopeStartLimitMs) {
        scriptWait(SeatPollMs);
        left = EveryoneLeft(orders);
    }
    return left;
}

void WaitWhileAnyoneRappels() {
    while (IS_ANY_PED_RAPPELLING_FROM_HELI(ActiveHeli.helicopter)) {
        scriptWait(RappelPollMs);
    }
}

} // namespace

void OrderDown(Ped ped) {
    TASK_RAPPEL_FROM_HELI(ped, RappelArgument);
}

bool WaitOutRopes(const RopeOrders& orders) {
    const bool left = WaitForSeatsLeft(orders, Platform::TickCount());
    WaitWhileAnyoneRappels();
    return left;
}
