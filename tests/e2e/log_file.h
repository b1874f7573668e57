// HeliCrew.log as the plugin writes it in the process's current directory at every start.
#pragma once

#include <string>

// The whole file, byte for byte; empty when it cannot be read. Paths are UTF-8.
std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// Checks the log text: exactly the header and the four binding lines of game_settings.h, each
// ended by CR LF. `when` begins each check's text.
void CheckHeliCrewLog(const std::string& text, const std::string& when);
