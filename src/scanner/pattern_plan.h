// How the scanner searches for one pattern: which of its fixed bytes the one-pattern loop
// compares at every start, and the pairs of bytes by which the filter of several patterns may
// know it.
// Made from the mask and bytes alone by a constexpr routine, so that the plan of a pattern
// written as text is made when the plugin is compiled (byte_pattern.h) and a search of it
// starts with nothing to work out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/code_byte_frequency.h"

// The filter of several patterns reads, at every position q, the byte there and the byte
// `distance` further, the same distance for every pattern of a pass, between 1 and this.
inline constexpr std::size_t FilterDistances = 8;

// A pattern's best two bytes for the filter at one distance: the fixed bytes at `first` and
// first + distance whose frequencies in code have the smallest product, or, where no two fixed
// bytes lie that far apart, the anchor alone (beside a byte of any value).
struct FilterPair {
    std::size_t first;
    bool paired;
    // The product of the two frequencies (the anchor's times 10^9 when alone): how often, per
    // 10^18 positions of code, the filter may be expected to stop at a position that is no match.
    std::uint64_t weight;
};

struct PatternPlan {
    std::size_t length; // the mask's characters
    // The one-pattern loop compares these two fixed bytes at every start, and the whole pattern
    // only where both match: the fixed byte rarest in code, and the next rarest (the same one
    // when only one byte is fixed). 0 when no byte is fixed: such a pattern is never scanned.
    std::size_t anchor;
    std::size_t partner;
    FilterPair filterPairs[FilterDistances]; // for distance d at d - 1
};

namespace PatternPlanRules {

constexpr std::size_t MaskLength(const char* mask) {
    std::size_t length = 0;
    while (mask[length] != '\0') {
        ++length;
    }
    return length;
}

// The fixed position other than `skip` whose byte is rarest in code (the earliest of equals),
// or `length` when there is none.
constexpr std::size_t RarestFixed(const char* mask, const std::uint8_t* bytes, std::size_t length,
                                  std::size_t skip) {
    std::size_t rarest = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (mask[i] != '?' && i != skip &&
            (rarest == length || CodeByteFrequency[bytes[i]] < CodeByteFrequency[bytes[rarest]])) {
            rarest = i;
        }
    }
    return rarest;
}

// The pattern's filter pair at `distance` (see FilterPair).
constexpr FilterPair RarestFixedPair(const char* mask, const std::uint8_t* bytes, std::size_t length,
                                     std::size_t anchor, std::size_t distance) {
    FilterPair pair{anchor, false, std::uint64_t{CodeByteFrequency[bytes[anchor]]} * 1000000000};
    for (std::size_t i = 0; i + distance < length; ++i) {
        if (mask[i] == '?' || mask[i + distance] == '?') {
            continue;
        }
        const std::uint64_t weight = std::uint64_t{CodeByteFrequency[bytes[i]]} *
                                     std::uint64_t{CodeByteFrequency[bytes[i + distance]]};
        if (weight < pair.weight) {
            pair = {i, true, weight};
        }
    }
    return pair;
}

// The plan of a mask and bytes that are not null.
constexpr PatternPlan PlanOf(const char* mask, const std::uint8_t* bytes) {
    PatternPlan plan{};
    plan.length = MaskLength(mask);
    const std::size_t anchor = RarestFixed(mask, bytes, plan.length, plan.length);
    if (anchor == plan.length) {
        return plan;
    }
    const std::size_t partner = RarestFixed(mask, bytes, plan.length, anchor);
    plan.anchor = anchor;
    plan.partner = partner < plan.length ? partner : anchor;
    for (std::size_t distance = 1; distance <= FilterDistances; ++distance) {
        plan.filterPairs[distance - 1] = RarestFixedPair(mask, bytes, plan.length, anchor, distance);
    }
    return plan;
}

} // namespace PatternPlanRules

// The plan of the pattern with this mask and these bytes. A null mask or bytes, or an empty
// mask, plans a pattern of length 0, which is never scanned.
constexpr PatternPlan PlanPattern(const char* mask, const std::uint8_t* bytes) {
    return mask == nullptr || bytes == nullptr ? PatternPlan{} : PatternPlanRules::PlanOf(mask, bytes);
}
