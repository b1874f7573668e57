#include "crew/missing_parts.h"

#include <optional>

#include "config/missing_parts_log.h"
#include "crew/crew_state.h"
#include "crew/messages.h"
#include "host/commands.h"
#include "probes/stepwise_readers.h"

namespace {

constexpr const char* UnsupportedNotice = "HeliCrew does not support this game version (see HeliCrew.log)";

// The steps at which a reader stops because the game lacks the part, not because of the one
// vehicle it was asked about or of a page that another thread took away for a moment.
std::optional<GamePart> MissingPartOf(RappelPermissionStep step) {
    switch (step) {
    case RappelPermissionStep::PermissionOffsetMissing:
        return GamePart::RappelPermission;
    case RappelPermissionStep::ResolverMissing:
    case RappelPermissionStep::ResolverNotCode:
        return GamePart::EntityLookup;
    default:
        return std::nullopt;
    }
}

std::optional<GamePart> MissingPartOf(WeaponInfoRegistryStep step) {
    switch (step) {
    case WeaponInfoRegistryStep::TableMissing:
    case WeaponInfoRegistryStep::DescriptorUnreadable:
    case WeaponInfoRegistryStep::NoArray:
    case WeaponInfoRegistryStep::NothingIndexed:
        return GamePart::WeaponInfoTable;
    default:
        return std::nullopt;
    }
}

std::optional<GamePart> MissingPartOf(VehicleWeaponListStep step) {
    switch (step) {
    case VehicleWeaponListStep::ResolverMissing:
    case VehicleWeaponListStep::ResolverNotCode:
        return GamePart::EntityLookup;
    case VehicleWeaponListStep::BlockOffsetMissing:
        return GamePart::WeaponList;
    default:
        return std::nullopt;
    }
}

template <typename Step>
bool LogMissingPart(Step step) {
    const std::optional<GamePart> part = MissingPartOf(step);
    if (part) {
        LogNotInThisGame(*part);
    }
    return part.has_value();
}

} // namespace

bool AskRappelPermission(Vehicle vehicle) {
    const bool partMissing = LogMissingPart(Stepwise::ForceRappelPermission(vehicle));
    const bool allowed = DOES_VEHICLE_ALLOW_RAPPEL(vehicle);
    if (!allowed && partMissing && !MessageState.unsupportedNoticeShown) {
        MessageState.unsupportedNoticeShown = true;
        ShowNotification(UnsupportedNotice);
    }
    return allowed;
}

void FillWeaponInfoRegistryLogged() {
    LogMissingPart(Stepwise::FillWeaponInfoRegistry());
}

VehicleWeaponList BuildVehicleWeaponListLogged(Vehicle helicopter) {
    VehicleWeaponList list;
    LogMissingPart(Stepwise::BuildVehicleWeaponList(helicopter, list));
    return list;
}

void StartGameSupport() {
    MessageState.unsupportedNoticeShown = false;
}
