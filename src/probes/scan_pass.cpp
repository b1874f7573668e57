#include "probes/scan_pass.h"

namespace {

// Sets the bit for a byte accepted in a place: every byte when `fixed` is false.
void Accept(FilterTables& filter, std::size_t place, bool fixed, std::uint8_t byte, std::uint8_t bit) {
    for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        if (!fixed || nibble == (byte & 0xFU)) {
            filter.low[place][nibble] = static_cast<std::uint8_t>(filter.low[place][nibble] | bit);
        }
        if (!fixed || nibble == byte >> 4) {
            filter.high[place][nibble] = static_cast<std::uint8_t>(filter.high[place][nibble] | bit);
        }
    }
}

// The distance whose filter pairs weigh least over the patterns (the shortest of equals).
std::size_t LightestDistance(const ScanPass& pass) {
    std::size_t lightest = 1;
    std::uint64_t lightestWeight = UINT64_MAX;
    for (std::size_t distance = 1; distance <= FilterDistances; ++distance) {
        std::uint64_t weight = 0;
        for (std::size_t i = 0; i < pass.count; ++i) {
            const std::uint64_t pairWeight = pass.patterns[i].plan.filterPairs[distance - 1].weight;
            weight = pairWeight > UINT64_MAX - weight ? UINT64_MAX : weight + pairWeight;
        }
        if (weight < lightestWeight) {
            lightest = distance;
            lightestWeight = weight;
        }
    }
    return lightest;
}

} // namespace

void AddToPass(ScanPass& pass, const BytePattern& pattern, std::size_t slot) {
    const std::size_t index = pass.count++;
    PassPattern& added = pass.patterns[index];
    added.pattern = &pattern;
    added.plan = pattern.plan != nullptr ? *pattern.plan : PlanPattern(pattern.mask, pattern.bytes);
    added.slot = slot;
    pass.found[index] = nullptr;
    pass.open |= std::uint32_t{1} << index;
    pass.longest = added.plan.length > pass.longest ? added.plan.length : pass.longest;
}

void PlanFilter(ScanPass& pass) {
    FilterTables& filter = pass.filter;
    filter = FilterTables{};
    filter.distance = LightestDistance(pass);
    for (std::size_t i = 0; i < pass.count; ++i) {
        const PatternPlan& plan = pass.patterns[i].plan;
        const std::uint8_t* const bytes = pass.patterns[i].pattern->bytes;
        const FilterPair& pair = plan.filterPairs[filter.distance - 1];
        const auto bit = static_cast<std::uint8_t>(1U << i);
        if (pair.paired) {
            filter.offset[i] = pair.first;
            Accept(filter, 0, true, bytes[pair.first], bit);
            Accept(filter, 1, true, bytes[pair.first + filter.distance], bit);
            continue;
        }
        // The anchor alone: in the first place when the second then lies inside the pattern or
        // the anchor has too few bytes before it to take the second.
        const std::size_t place =
            plan.anchor + filter.distance < plan.length || plan.anchor < filter.distance ? 0 : 1;
        filter.offset[i] = plan.anchor - place * filter.distance;
        Accept(filter, place, true, bytes[plan.anchor], bit);
        Accept(filter, 1 - place, false, 0, bit);
    }
}

const std::uint8_t* StartEnd(const ScanRange& range, std::size_t length) {
    const auto size = static_cast<std::size_t>(range.end - range.begin);
    if (size < length) {
        return range.begin;
    }
    const std::uint8_t* const lastFit = range.end - length + 1;
    return lastFit < range.startLimit ? lastFit : range.startLimit;
}

bool MatchesAt(const std::uint8_t* at, const PassPattern& pattern) {
    const BytePattern& bytes = *pattern.pattern;
    const PatternPlan& plan = pattern.plan;
    if (at[plan.anchor] != bytes.bytes[plan.anchor] || at[plan.partner] != bytes.bytes[plan.partner]) {
        return false;
    }
    for (std::size_t i = 0; i < plan.length; ++i) {
        if (bytes.mask[i] != '?' && at[i] != bytes.bytes[i]) {
            return false;
        }
    }
    return true;
}

void RecordMatch(ScanPass& pass, std::size_t index, const std::uint8_t* at) {
    pass.found[index] = at;
    pass.open &= ~(std::uint32_t{1} << index);
}

std::size_t OpenCount(const ScanPass& pass) {
    return static_cast<std::size_t>(__builtin_popcount(pass.open));
}
