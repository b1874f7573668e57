// Who sits where, asked the way the host must be asked: whether a seat is free first, since
// asking who holds a free seat of a vehicle of the game's own traffic makes the host create
// someone there. And moves into a seat only when the host has just reported it free.
#pragma once

#include <cstdint>

#include "host/native_invoker.h"

// The passenger seats looked at, from 0 up to this bound. The count is the host's answer, which
// can be anything, and every seat costs host commands in the same frame: a count in the billions
// would stall the game. Seats past a vehicle's real ones hold no one, so the bound only has to
// lie above any vehicle the host has (they seat a few dozen at most) while keeping a frame's
// seat questions few.
inline constexpr std::int32_t SeatQuestionLimit = 64;

// The ped in the seat now; 0 when the host reports the seat free, and then nobody is asked who
// holds it. A seat the vehicle lacks, or a vehicle of 0, holds no one.
Ped SeatOccupant(Vehicle vehicle, std::int32_t seat);

// Moves the ped into the seat, when the host reports the seat free at this moment or holding
// that ped already; answers whether it did. A seat someone else holds is left alone: the move
// would throw that one out. Asked anew at every move, since every wait lets the host reseat.
bool MoveIntoSeat(Ped ped, Vehicle vehicle, std::int32_t seat);
