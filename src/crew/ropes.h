// Sending peds down the ropes and waiting for them. A rappel order only gives the ped its task:
// the host starts the rope some time later (no reference says how long; seconds, at times) or
// never, and until then the ped keeps its seat. Whoever is moved into a rope seat, and the
// mission that follows the player, must wait for what the host has done, not for a time.
#pragma once

#include <cstdint>

#include "host/native_invoker.h"
#include "probes/bounded_list.h"

// A ped just ordered down, and the seat it was ordered from.
struct RopeOrder {
    Ped ped;
    std::int32_t seat;
};
// The orders given together: a pair on the two ropes, or one.
using RopeOrders = BoundedList<RopeOrder, 2>;

// Orders the ped down from the seat it holds in the helicopter.
void OrderDown(Ped ped);

// Waits out orders just given, in the same slice, on the active helicopter: 300 ms; then, while
// a seat still holds the ped ordered from it, 100 ms at a time, until 3 s after the orders on
// the host's clock (the platform's tick count); then, while anyone hangs on a rope of the
// helicopter, 500 ms at a time. Answers whether every ped left its seat: false when an order
// was not carried out, its ped still sitting there 3 s on.
bool WaitOutRopes(const RopeOrders& orders);
