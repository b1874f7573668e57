#include "platform/platform.h"
#include "probes/code_pattern_cache.h"
#include "probes/weapon_info_registry.h"
#include "test_seams.h"

void ResetProbeState() {
    ProbeCache = ProbeCacheRecord{};
    ResetScannerState();
    // What the module's unload does to the registry, and its state at load.
    Platform::Release(WeaponInfoRegistry.entries);
    WeaponInfoRegistry.entries = nullptr;
    WeaponInfoRegistry.count = 0;
}
