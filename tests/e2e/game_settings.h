// The controls that the release's settings file binds (release/HeliCrew.ini, copied into the
// game folder beside the plugin as the release ships it), and the names the host's control table
// gives them: the end-to-end runs and the demo play with what a player unpacks.
#pragma once

#include <cstdint>

struct GameBinding {
    const char* role; // as the log line begins: "rappel", "weapon change", "land", "delete"
    std::int32_t control;
    const char* name;
};

inline constexpr GameBinding RappelBinding{"rappel", 73, "INPUT_VEH_DUCK"};
inline constexpr GameBinding WeaponChangeBinding{"weapon change", 52, "INPUT_CONTEXT_SECONDARY"};
inline constexpr GameBinding LandBinding{"land", 51, "INPUT_CONTEXT"};
inline constexpr GameBinding DeleteBinding{"delete", 47, "INPUT_DETONATE"};
inline constexpr GameBinding GameBindings[] = {RappelBinding, WeaponChangeBinding, LandBinding,
                                               DeleteBinding};

// The host's attack control, which the plugin queries without a binding.
inline constexpr std::int32_t AttackControl = 24;
