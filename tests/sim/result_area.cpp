/*
 * Keeps the result area on one page, allocated on first use and kept from then on, whose
 * protection the lock and unlock calls switch.
 */
#include "result_area.h"

#include "sim_pages.h"

namespace {

std::uint8_t* ResultPage() {
    static std::uint8_t* const page = SimAllocatePages(1);
    return page;
}

} // namespace

std::uint64_t* ResultArea() {
    return reinterpret_cast<std::uint64_t*>(ResultPage());
}

void LockResultArea() {
    SimProtectPages(ResultPage(), 1, SimPageAccess::None);
}
void UnlockResultArea() {
    SimProtectPages(ResultPage(), 1, SimPageAccess::ReadWrite);
}
