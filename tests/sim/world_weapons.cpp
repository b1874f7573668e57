// Vehicle weapons: what a vehicle carries, in slot order, the one its driver has selected, the
// firing pattern a ped is given, and the shoot orders a vehicle receives.
#include <algorithm>
#include <string>

#include "world.h"
#include "world_command_words.h"
#include "world_internal.h"

namespace SimWorld {

// Keeps the ped's selection when this vehicle carries that weapon too, and otherwise falls back to
// the vehicle's default. A vehicle without weapons leaves the old selection in place, which is why
// GetCurrentPedVehicleWeapon also checks that the vehicle has weapons.
void TakeVehicleWeapon(SimPed& ped, const SimVehicle& vehicle) {
    if (vehicle.weapons.empty()) {
        return;
    }
    if (std::find(vehicle.weapons.begin(), vehicle.weapons.end(), ped.currentVehicleWeapon) ==
        vehicle.weapons.end()) {
        ped.currentVehicleWeapon = vehicle.defaultWeapon;
    }
}

void DoesVehicleHaveWeapons(Args args, Result result) {
    const SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    ReturnBool(result, vehicle != nullptr && !vehicle->weapons.empty());
}

void SetVehicleShootAtTarget(Args args, Result) {
    // An entity of 0 means that the order has only a position; the log line then leaves out its
    // "at" part.
    const SimShootOrder order{Int(args, 0), Int(args, 1),
                              SimVector{Float(args, 2), Float(args, 3), Float(args, 4)}, World.timeMs};
    World.shootOrders.push_back(order);
    WorldLog(WorldEntityName(order.driver) + " fires at " + FormatVector(order.target) +
             (order.entity != 0 ? ", at " + WorldEntityName(order.entity) : std::string()));
}

void SetCurrentPedVehicleWeapon(Args args, Result) {
    SimPed* ped = WorldFindPed(Int(args, 0));
    const std::uint32_t weapon = Unsigned(args, 1);
    // An unknown ped gives a null vehicle, so the one check below refuses an unknown ped, a ped
    // without a known vehicle and a weapon the vehicle does not carry. A refusal is logged, not
    // recorded as an error, and the earlier selection stays.
    const SimVehicle* vehicle = ped != nullptr ? WorldFindVehicle(ped->vehicle) : nullptr;
    if (vehicle == nullptr ||
        std::find(vehicle->weapons.begin(), vehicle->weapons.end(), weapon) == vehicle->weapons.end()) {
        WorldLog(WorldEntityName(Int(args, 0)) + " cannot select " + WeaponName(weapon));
        return;
    }
    ped->currentVehicleWeapon = weapon;
    WorldLog(WorldEntityName(ped->handle) + " selects " + WeaponName(weapon));
}

// Answers nothing, and writes nothing, for a ped with no vehicle weapon selected.
void GetCurrentPedVehicleWeapon(Args args, Result result) {
    const SimPed* ped = WorldFindPed(Int(args, 0));
    const SimVehicle* vehicle = ped != nullptr ? WorldFindVehicle(ped->vehicle) : nullptr;
    // The order of the checks matters: a vehicle that is not null implies a ped that is not null,
    // so ped is read only after that is known.
    const bool selected = vehicle != nullptr && !vehicle->weapons.empty() && ped->currentVehicleWeapon != 0;
    if (selected) {
        WriteVariable(args, 1, ped->currentVehicleWeapon);
    }
    ReturnBool(result, selected);
}

void SetPedFiringPattern(Args args, Result) {
    if (SimPed* ped = WorldFindPed(Int(args, 0))) {
        ped->firingPattern = Unsigned(args, 1);
    }
}

} // namespace SimWorld

void WorldAddVehicleWeapon(std::int32_t vehicle, const char* weaponName, bool viaSecondLink) {
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    const SimWeaponInfo* info = WorldFindWeaponInfo(weaponName);
    // The slot limit is checked before anything is built, so a full vehicle stays as it was.
    if (carrier == nullptr || info == nullptr || carrier->weapons.size() >= WorldMaxWeaponSlots) {
        World.errors.push_back(std::string("WorldAddVehicleWeapon: cannot mount ") + weaponName);
        return;
    }
    // The new slot's index is the count before the push: a vehicle with two weapons gets index 2.
    // The hash is added only once the slot is built, which keeps the list in step with the slots.
    if (!SimWorld::BuildWeaponSlot(*carrier, carrier->weapons.size(), *info, viaSecondLink)) {
        return;
    }
    carrier->weapons.push_back(info->hash);
    // The first weapon mounted becomes the default, and later ones leave it alone.
    // TakeVehicleWeapon hands this weapon to a ped whose selection the vehicle lacks.
    if (carrier->defaultWeapon == 0) {
        carrier->defaultWeapon = info->hash;
    }
}
