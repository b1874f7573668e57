// The log the plugin writes beside the game: at the start a header, one line per key binding
// with its control name, the release, the settings file and why a binding was not taken from
// it; later, what the plugin did not find in this game. So that the player can check which
// controls the plugin took, and tell what went wrong.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string_view>

struct LogFileCloser {
    void operator()(std::FILE* file) const;
};

// Stays open from the first start until the module unloads, so that a second start of the
// script in the same process cannot overwrite the first start's lines; the unload closes it,
// writing out anything pending. Once failed, every later write is dropped.
struct LogStreamRecord {
    std::unique_ptr<std::FILE, LogFileCloser> file;
    bool failed = false;
};

extern LogStreamRecord Log;

// Opens the log on that name, in the current directory, emptied first. An empty name, a file
// that cannot be created, or a log already open from an earlier start fails the stream.
void OpenLog(const char* name);

// Line 1: where to look up the numbers the binding lines show.
void WriteLogHeader();

// One binding line, "<label> <identifier> <name>", for example "rappel 73 INPUT_VEH_DUCK".
// A line longer than 255 characters is cut there.
void LogBinding(const char* label, std::int32_t controlId, const char* controlName);

// "HeliCrew <version>": the release that writes the log.
void LogVersion();

// One line made of the pieces, one after the other, each written whole however long it is.
// Like every log line, flushed at once, so that the player can read it while the game runs.
void WriteLogLine(std::initializer_list<std::string_view> pieces);
