#include "crew/seats.h"

#include "host/commands.h"

Ped SeatOccupant(Vehicle vehicle, std::int32_t seat) {
    if (IS_VEHICLE_SEAT_FREE(vehicle, seat, false)) {
        return 0;
    }
    return GET_PED_IN_VEHICLE_SEAT(vehicle, seat, false);
}

bool MoveIntoSeat(Ped ped, Vehicle vehicle, std::int32_t seat) {
    if (!IS_VEHICLE_SEAT_FREE(vehicle, seat, false) && GET_PED_IN_VEHICLE_SEAT(vehicle, seat, false) != ped) {
        return false;
    }
    SET_PED_INTO_VEHICLE(ped, vehicle, seat);
    return true;
}
