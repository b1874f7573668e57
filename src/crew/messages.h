// Feed notifications and help prompts, the plugin's only texts on screen.
#pragma once

#include <cstddef>

#include "host/native_invoker.h"

// Posts a feed notification, removing the one posted before it. text: constant, ASCII.
void ShowNotification(const char* text);
// Shows a help text made of the pieces in order, under a host text label, for 5 seconds.
void ShowHelp(const char* label, const char* const* pieces, std::size_t pieceCount);
// The prompt step that ends a tick: at most once every 10 seconds, the command prompt while a
// helicopter is active, else the rappel prompt while the player sits in a helicopter.
void ShowPeriodicHelp(Vehicle vehicle);
