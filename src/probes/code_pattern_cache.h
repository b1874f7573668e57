// What the four pattern searches found, kept while the module stays loaded. A search that
// succeeded never runs again; the host image does not move while the process lives.
#pragma once

#include <cstdint>

struct ProbeCacheRecord {
    const void* resolver;                       // entry of the handle-to-object routine
    bool resolverSearched;                      // its pattern has been searched, found or not
    std::int32_t rappelFlagOffset;              // the rappel permission's displacement; 0 until found
    std::int32_t weaponBlockOffset;             // 0 until found
    const std::uint8_t* weaponInfoTableAddress; // null until found
};

extern ProbeCacheRecord ProbeCache;

// Each accessor that finds its result still open searches, in one pass over the image, for
// every pattern whose result is still open (the same answers as one search each).
//
// The resolver routine, or null. Searched on the first call only, whatever the outcome.
const void* GetResolver();
// The rappel permission displacement (signed, read from the match), searched at every call while it
// is 0; a match holding 0 counts as not found.
std::int32_t GetRappelFlagOffset();
// The weapon block offset, searched at every call while it is 0, like the one above.
std::int32_t GetWeaponBlockOffset();
// The weapon-info table descriptor's address, searched at every call while it is null: the
// match's signed displacement taken from the end of the load that holds it.
const std::uint8_t* GetWeaponInfoTableAddress();
