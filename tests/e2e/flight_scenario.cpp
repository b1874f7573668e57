#include "e2e_checks.h"
#include "scenarios.h"

void RunFlightScenario(bool /*narrate*/) {
    Check(false, "flight scenario written");
}
