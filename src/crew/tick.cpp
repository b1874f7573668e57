#include "crew/tick.h"

#include "config/settings.h"
#include "crew/crew_state.h"
#include "crew/messages.h"
#include "crew/pilot_commands.h"
#include "crew/rappel_deployment.h"
#include "host/commands.h"

namespace {

constexpr const char* SettingsReadAgainNotice = "HeliCrew settings read again";

} // namespace

void OnTick() {
    const Ped playerPed = PLAYER_PED_ID();
    const Vehicle vehicle = GET_VEHICLE_PED_IS_IN(playerPed, false);
    TickEnd end = TickEnd::AfterPrompt;
    if (ActiveHeli.helicopter != 0) {
        end = HandlePilotCommands(playerPed, vehicle);
    } else if (vehicle != 0) {
        end = HandleRappelRequest(playerPed, vehicle);
    }
    if (end == TickEnd::AfterPrompt) {
        ShowPeriodicHelp(vehicle);
    }
    // Last, so that the controls of the file read again serve from the next tick on.
    if (ReadSettingsAgainIfChanged()) {
        ShowNotification(SettingsReadAgainNotice);
    }
}
