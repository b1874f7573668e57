#include "e2e_checks.h"
#include "scenarios.h"

void RunProbesScenario() {
    Check(false, "probes scenario written");
}
