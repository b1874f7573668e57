// The log lines that tell the player what the start made of the settings file.
#pragma once

#include <cstdint>

#include "config/settings_reader.h"

// "settings <full path>: read", "...: not found" or "...: cannot be opened".
void LogSettingsFile(const char* path, SettingsFileState state);

// For a binding whose number was not taken from the file (any outcome but Taken): its label,
// why, and the value it has, for example `rappel: no number at "rappel=73", so it is 0
// INPUT_NEXT_CAMERA`. Quoted bytes outside printable ASCII show as \xNN, and "..." follows a
// quote that its line goes on past. Writes nothing for Taken.
void LogBindingNotTaken(const char* label, const BindingRead& read, std::int32_t value);
