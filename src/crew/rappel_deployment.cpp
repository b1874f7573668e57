#include "crew/rappel_deployment.h"

bool HandleRappelRequest(Ped /*playerPed*/, Vehicle /*vehicle*/) { return false; }
