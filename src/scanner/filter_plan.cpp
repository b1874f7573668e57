// The filter's tables for the patterns of a pass (PlanFilter, scan_pass.h).
#include <cstring>

#include "scanner/scan_pass.h"

namespace {

// Sets the bit for the one byte accepted in a place.
void Accept(FilterTables& filter, std::size_t place, std::uint8_t byte, std::uint8_t bit) {
    filter.low[place][byte & 0xF] = static_cast<std::uint8_t>(filter.low[place][byte & 0xF] | bit);
    filter.high[place][byte >> 4] = static_cast<std::uint8_t>(filter.high[place][byte >> 4] | bit);
}

// Sets the bit for every byte in a place.
void AcceptAny(FilterTables& filter, std::size_t place, std::uint8_t bit) {
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        filter.low[place][nibble] = static_cast<std::uint8_t>(filter.low[place][nibble] | bit);
        filter.high[place][nibble] = static_cast<std::uint8_t>(filter.high[place][nibble] | bit);
    }
}

// The distance whose filter pairs weigh least over the patterns (the shortest of equals). A
// weight is at most 3 * 10^17 (the commonest byte's frequency times 10^9), so the sum of eight
// cannot overflow.
std::size_t LightestDistance(const ScanPass& pass) {
    std::uint64_t weights[FilterDistances] = {};
    for (std::size_t i = 0; i < pass.count; ++i) {
        const FilterPair* const pairs = pass.patterns[i].plan->filterPairs;
        for (std::size_t d = 0; d < FilterDistances; ++d) {
            weights[d] += pairs[d].weight;
        }
    }
    std::size_t lightest = 0;
    for (std::size_t d = 1; d < FilterDistances; ++d) {
        lightest = weights[d] < weights[lightest] ? d : lightest;
    }
    return lightest + 1;
}

void MakeFilter(ScanPass& pass) {
    FilterTables& filter = pass.filter;
    std::memset(filter.low, 0, sizeof filter.low);
    std::memset(filter.high, 0, sizeof filter.high);
    filter.distance = LightestDistance(pass);
    for (std::size_t i = 0; i < pass.count; ++i) {
        const PatternPlan& plan = *pass.patterns[i].plan;
        const std::uint8_t* const bytes = pass.patterns[i].pattern->bytes;
        const FilterPair& pair = plan.filterPairs[filter.distance - 1];
        const auto bit = static_cast<std::uint8_t>(1U << i);
        if (pair.paired) {
            filter.offset[i] = pair.first;
            Accept(filter, 0, bytes[pair.first], bit);
            Accept(filter, 1, bytes[pair.first + filter.distance], bit);
            continue;
        }
        // The anchor alone: in the first place when the second then lies inside the pattern or
        // the anchor has too few bytes before it to take the second.
        const std::size_t place =
            plan.anchor + filter.distance < plan.length || plan.anchor < filter.distance ? 0 : 1;
        filter.offset[i] = plan.anchor - place * filter.distance;
        Accept(filter, place, bytes[plan.anchor], bit);
        AcceptAny(filter, 1 - place, bit);
    }
}

// The filter made last for patterns that all have compiled plans: those are made when the
// plugin is compiled and never change, so the same plans make the same filter, and a search the
// plugin repeats (a pattern not found, searched again at the next call) finds it made.
struct FilterMemo {
    std::size_t count;
    const PatternPlan* plans[PatternScanner::MaxPatternsPerPass];
    FilterTables filter;
};

FilterMemo LastFilter;

bool AllCompiled(const ScanPass& pass) {
    for (std::size_t i = 0; i < pass.count; ++i) {
        if (pass.patterns[i].pattern->plan == nullptr) {
            return false;
        }
    }
    return true;
}

bool IsLastFilter(const ScanPass& pass) {
    if (LastFilter.count != pass.count) {
        return false;
    }
    for (std::size_t i = 0; i < pass.count; ++i) {
        if (LastFilter.plans[i] != pass.patterns[i].plan) {
            return false;
        }
    }
    return true;
}

} // namespace

void PlanFilter(ScanPass& pass) {
    const bool compiled = AllCompiled(pass);
    if (compiled && IsLastFilter(pass)) {
        pass.filter = LastFilter.filter;
        return;
    }
    MakeFilter(pass);
    if (compiled) {
        LastFilter.count = pass.count;
        for (std::size_t i = 0; i < pass.count; ++i) {
            LastFilter.plans[i] = pass.patterns[i].plan;
        }
        LastFilter.filter = pass.filter;
    }
}
