// The log the start-up writes beside the game: a header, then one line per key binding with its
// control name, so that the player can check which controls the plugin took.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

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
