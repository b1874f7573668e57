// The simulated world that answers the host commands. (Starting point: a clock only; the
// entities, controls and host memory arrive with the crew scenarios.)
#pragma once

#include <cstdint>

// Back to an empty world at time 0.
void WorldReset();
