// HeliCrew.log as the plugin writes it in the process's current directory at every start.
#pragma once

#include <string>
#include <vector>

// The whole file, byte for byte; empty when it cannot be read. Paths are UTF-8.
std::string ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Creates the file, or empties it, and writes the bytes; nothing when it cannot be opened.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// The lines of a log text, each without its CR LF (a last line without one included).
std::vector<std::string> LogLines(const std::string& text);

// The log that a start with the settings of game_settings.h writes: the header, the four binding
// lines, the release, and the settings file at that full path, read; each line ended by CR LF.
std::string ExpectedHeliCrewLog(const std::string& settingsPath);

// Checks the log text: exactly ExpectedHeliCrewLog, only CR LF line ends, and nothing after the
// start's lines (no part of the game found missing). `when` begins each check's text.
void CheckHeliCrewLog(const std::string& text, const std::string& settingsPath, const std::string& when);

// Prints the log's lines, indented, with the title above them: the log as a player sends it.
void PrintHeliCrewLog(const std::string& title, const std::string& text);
