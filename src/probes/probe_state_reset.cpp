#include "probes/probe_cache.h"
#include "probes/weapon_info_registry.h"
#include "test_seams.h"

void ResetProbeState() {
    ProbeCache = ProbeCacheState{};
    ClearWeaponInfoRegistry();
}
