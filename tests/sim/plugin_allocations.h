// The memory the plugin asks for, natively: this file's replacement of the global operator new
// and delete counts every allocation made outside the simulated host (SimHostCallDepth 0) while
// counting is on, and can refuse them all, as a game whose memory is exhausted does. Linked
// into the test programs only (not into the Wine host, which counts through the plugin's
// imports instead).
#pragma once

#include <cstddef>

namespace PluginAllocations {

// Counting starts afresh, and refusing stops.
void Reset();
void StartCounting();
// Stops counting and answers how many allocations the plugin made since the start.
std::size_t StopCounting();

// While set, every allocation of the plugin fails: operator new throws std::bad_alloc (which
// would end the game if it left the plugin) and its nothrow form answers null.
void SetRefusing(bool refusing);
// How many allocations were refused since the last Reset.
std::size_t RefusedCount();

} // namespace PluginAllocations
