// Sets the host's rappel permission bit of a helicopter, the plugin's only write into host memory.
#pragma once

#include <cstdint>

// ORs 0x80 into the rappel permission word of the vehicle's record, with one atomic OR: a host
// thread that changes another bit of the word at the same moment keeps its change. Silent in
// every case: when a
// pattern was not found, the resolver found is not code that can run, the handle resolves to
// nothing, or the memory on the way cannot be read (or the word written), nothing is written
// (stepwise_readers.h tells which, for the tests).
void ForceRappelPermission(std::int32_t vehicleHandle);
