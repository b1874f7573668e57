// The reader of the settings file: whitespace-separated decimal integers, taken one at a time
// the way a formatted read of a text stream takes them, with the end of a Windows text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What opening the settings file found.
enum class SettingsFileState {
    Read,           // it was opened, whatever it then held
    NotFound,       // there is no such file (or no path to look at)
    CannotBeOpened, // it is there, but the system refused it (a folder, a file locked or denied)
};

// Why a stream takes nothing more.
enum class SettingsStop {
    None,      // still reading
    NotOpened, // no file was opened
    Ended,     // the text ended where a number was to begin
    Fault,     // a number was missing or too large
};

// Bytes taken from the file at a time, so that a file of any size passes in few calls.
inline constexpr std::size_t SettingsBlockSize = 64 * 1024;

// Some 64 KiB: keep it in static storage, not on the script's stack.
struct SettingsStream {
    std::FILE* file;
    SettingsFileState state;
    SettingsStop stop;
    bool ended; // the text has ended: nothing more is read from the file
    std::size_t at;
    std::size_t filled;
    unsigned char block[SettingsBlockSize]; // block[at, filled): the bytes read but not yet taken
};

// What one read did with its binding.
enum class BindingOutcome {
    Taken,      // the number was read into the binding
    NotOpened,  // no file was opened: the binding keeps its value
    Ended,      // the text ended before the number: the binding keeps its value
    AfterFault, // an earlier number was missing or too large: the binding keeps its value
    NoNumber,   // no digit where the number begins: the binding became 0
    TooLarge,   // past the 32-bit range: the binding became the nearest limit
};

// The most bytes of the file quoted where a number was missing or too large.
inline constexpr std::size_t QuoteCapacity = 20;

struct BindingRead {
    BindingOutcome outcome;
    // For NoNumber and TooLarge: the file's bytes from where the number was to begin up to the
    // end of that line, as they are (any byte value), at most QuoteCapacity of them.
    unsigned char quote[QuoteCapacity];
    std::size_t quoteLength;
    bool quoteCut; // the line went on past the quote
};

// Opens the settings at that path for reading, into `settings`. A file that starts with the
// UTF-8 byte-order mark (EF BB BF) reads as the same file without it. An empty path, or a file
// that cannot be opened, gives a stream that starts stopped, its state telling which.
void OpenSettings(const char* path, SettingsStream& settings);

// Closes the file, if any; the stream is not to be read afterwards.
void CloseSettings(SettingsStream& settings);

// Reads the next integer into the binding: white space (space, tab, line feed, carriage return,
// vertical tab, form feed) skipped, an optional sign, then every decimal digit; the byte after
// them is where the next read begins. The text ends at the file's end or at its first Ctrl-Z
// byte. No digit gives 0 and a value past the 32-bit range its nearest limit, and both stop the
// stream. A stopped stream, or one that ends before the next number, leaves the binding as it
// is. Answers what became of the binding, and why.
BindingRead ReadBinding(SettingsStream& settings, std::int32_t& binding);
