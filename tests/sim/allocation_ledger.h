// The account the tests keep of the plugin's allocations, wherever they are caught: natively by
// the replaced operator new (plugin_allocations.cpp), under Wine by the wrappers of the plugin's
// heap imports (tests/e2e/plugin_heap.cpp). While counting, every allocation is counted; while
// refusing, every one is refused (and counted as refused), as a game whose memory is exhausted
// refuses them.
#pragma once

#include <cstddef>

struct AllocationLedger {
    bool counting = false;
    bool refusing = false;
    std::size_t counted = 0; // since counting last started
    std::size_t refused = 0;
};

// Notes one allocation of the plugin's; answers whether it may go ahead.
inline bool NoteAllocation(AllocationLedger& ledger) {
    if (ledger.counting) {
        ++ledger.counted;
    }
    if (ledger.refusing) {
        ++ledger.refused;
    }
    return !ledger.refusing;
}

// Counting from zero; StopCountingAllocations answers the allocations since the start.
inline void StartCountingAllocations(AllocationLedger& ledger) {
    ledger.counted = 0;
    ledger.counting = true;
}

inline std::size_t StopCountingAllocations(AllocationLedger& ledger) {
    ledger.counting = false;
    return ledger.counted;
}
