// The log lines that tell the player what a reading made of the settings file.
#pragma once

#include <string_view>

#include "config/key_bindings.h"
#include "config/settings_reader.h"

// One line per control, in the order of BindingRows: "<label> <identifier> <control name>",
// for example "rappel 73 INPUT_VEH_DUCK".
void LogBindingLines(const KeyBindingsRecord& bindings);

// "settings <full path>: <what>", the what being "read", "not found" or "cannot be opened" for
// the state, or "read again".
std::string_view SettingsStateText(SettingsFileState state);
void LogSettingsFile(const char* path, std::string_view what);

// After the settings line: the reading's reasons in their order, for example
// `rappel: no number at "rappel=73", so it is 73 INPUT_VEH_DUCK` or
// `unknown name at "lnad = 51": the line is ignored`, with the ignored lines past the list
// counted; then "<label> <identifier>: no control of the game has that number" for each
// control outside 0 to 337; then, for each identifier that two or more controls share, one
// line naming them, "land and delete share one control: 51 INPUT_CONTEXT". Quoted bytes
// outside printable ASCII show as \xNN, and "..." follows a quote that its line goes on past.
void LogSettingsReasons(const SettingsRead& read);
