// The four controls the player configures, as host control identifiers. Zero until the
// settings are read at the start of the script; nothing changes them afterwards.
#pragma once

#include <cstdint>

struct KeyBindingsRecord {
    std::int32_t rappelControl;
    std::int32_t weaponChangeControl;
    std::int32_t landControl;
    std::int32_t deleteControl;
};

extern KeyBindingsRecord KeyBindings;
