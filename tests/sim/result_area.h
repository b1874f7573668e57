// The result area of the simulated host: a page of its own that cannot be read between
// nativeInit and nativeCall, so that a plugin reading a stale result faults in the test.
#pragma once

#include <cstdint>

std::uint64_t* ResultArea();
void LockResultArea();
void UnlockResultArea();
