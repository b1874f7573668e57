#include "crew/pilot_commands.h"

bool HandlePilotCommands(Ped /*playerPed*/) { return false; }
