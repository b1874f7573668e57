#include "probes/scan_pass.h"

void StartPass(ScanPass& pass) {
    pass.count = 0;
    pass.open = 0;
    pass.longest = 0;
}

namespace {

// Out of line: a pattern without a compiled plan is rare, and a plan made inline would cost every
// AddToPass the registers that making one needs.
[[gnu::noinline]] void MakePlan(PatternPlan& plan, const BytePattern& pattern) {
    plan = PlanPattern(pattern.mask, pattern.bytes);
}

} // namespace

void AddToPass(ScanPass& pass, const BytePattern& pattern, std::size_t slot) {
    const std::size_t index = pass.count++;
    PassPattern& added = pass.patterns[index];
    added.pattern = &pattern;
    if (pattern.plan == nullptr) {
        MakePlan(pass.made[index], pattern);
    }
    added.plan = pattern.plan != nullptr ? pattern.plan : &pass.made[index];
    added.slot = slot;
    pass.found[index] = nullptr;
    pass.open |= std::uint32_t{1} << index;
    pass.longest = added.plan->length > pass.longest ? added.plan->length : pass.longest;
}

const std::uint8_t* StartEnd(const ScanRange& range, std::size_t length) {
    const auto size = static_cast<std::size_t>(range.end - range.begin);
    if (size < length) {
        return range.begin;
    }
    // Ten bytes and a length of 4 give begin + 7, one past the last start that fits.
    const std::uint8_t* const lastFit = range.end - length + 1;
    return lastFit < range.startLimit ? lastFit : range.startLimit;
}

bool MatchesAt(const std::uint8_t* at, const PassPattern& pattern) {
    const BytePattern& bytes = *pattern.pattern;
    const PatternPlan& plan = *pattern.plan;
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
