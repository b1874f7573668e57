#include "scanner/scan_pass.h"

void StartPass(ScanPass& pass) {
    pass.count = 0;
    pass.open = 0;
    pass.longest = 0;
}

namespace {

void AddPlanned(ScanPass& pass, const BytePattern& pattern, const PatternPlan& plan, std::size_t slot) {
    const std::size_t index = pass.count++;
    pass.patterns[index] = {&pattern, &plan, slot};
    pass.found[index] = nullptr;
    pass.open |= std::uint32_t{1} << index;
    pass.longest = plan.length > pass.longest ? plan.length : pass.longest;
}

// Out of line: a pattern without a compiled plan is rare, and a plan made inline would cost every
// AddToPass the registers that making one needs.
[[gnu::noinline]] void AddWithPlanMade(ScanPass& pass, const BytePattern& pattern, std::size_t slot) {
    PatternPlan& made = pass.made[pass.count];
    made = PlanPattern(pattern.mask, pattern.bytes);
    AddPlanned(pass, pattern, made, slot);
}

} // namespace

void AddToPass(ScanPass& pass, const BytePattern& pattern, std::size_t slot) {
    if (pattern.plan == nullptr) {
        AddWithPlanMade(pass, pattern, slot);
        return;
    }
    AddPlanned(pass, pattern, *pattern.plan, slot);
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
