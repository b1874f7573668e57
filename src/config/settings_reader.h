// The reader of the settings file: whitespace-separated decimal integers, taken one at a time
// the way a formatted read of a text stream takes them, with the end of a Windows text file.
#pragma once

#include <cstdint>
#include <cstdio>

struct SettingsStream {
    std::FILE* file;
    bool failed; // a read went wrong: every later read takes nothing
    bool ended;  // the text has ended: nothing more is read from the file
};

// Opens the settings at that path for reading. An empty path, or a file that cannot be opened,
// gives a stream that starts failed.
SettingsStream OpenSettings(const char* path);

// Closes the file, if any; the stream is not to be read afterwards.
void CloseSettings(SettingsStream& settings);

// Reads the next integer into the binding: white space (space, tab, line feed, carriage return,
// vertical tab, form feed) skipped, an optional sign, then every decimal digit; the byte after
// them is where the next read begins. The text ends at the file's end or at its first Ctrl-Z
// byte. No digit gives 0 and a value past the 32-bit range its nearest limit, and both fail the
// stream. A failed stream, or one that ends before the next number, leaves the binding as it is.
void ReadBinding(SettingsStream& settings, std::int32_t& binding);
