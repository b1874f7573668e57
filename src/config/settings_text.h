// The settings file as text: its bytes, taken one at a time from blocks, whichever of the
// encodings Windows editors save text in, up to the end of the text.
#pragma once

#include <cstddef>
#include <cstdio>

// What opening the settings file found.
enum class SettingsFileState {
    Read,           // it was opened, whatever it then held
    NotFound,       // there is no such file (or no path to look at)
    CannotBeOpened, // it is there, but the system refused it (a folder, a file locked or denied)
};

enum class TextEncoding {
    Bytes, // as they are: ASCII, UTF-8 (its byte-order mark skipped) or any 8-bit code page
    Utf16LittleEndian,
    Utf16BigEndian,
};

// Text bytes handed out at a time, so that a file of any size passes in few calls.
inline constexpr std::size_t SettingsBlockSize = 64 * 1024;
// UTF-16 bytes taken from the file at a time: each of their units is at most three bytes of
// UTF-8, so a whole read decodes into one block.
inline constexpr std::size_t WideBlockSize = SettingsBlockSize / 2;

// Some 96 KiB: keep it in static storage, not on the script's stack.
struct SettingsText {
    std::FILE* file;
    TextEncoding encoding;
    bool ended; // the text has ended: nothing more is taken from the file
    std::size_t at;
    std::size_t filled;
    unsigned char block[SettingsBlockSize]; // block[at, filled): the text's bytes not yet taken
    // UTF-16 only: the file's bytes before they are decoded. wide[0, wideKept) holds the start
    // of a unit or of a surrogate pair that the last read cut.
    unsigned char wide[WideBlockSize];
    std::size_t wideKept;
};

// Opens the file at that UTF-8 path and answers what it found. A file that starts with the
// UTF-8 byte-order mark (EF BB BF) reads as the same bytes without it; one that starts with a
// UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) reads as its text in UTF-8,
// so that ASCII reads as ASCII and every other character as bytes of 0x80 and above (a unit
// that is no character, such as half of a surrogate pair, as U+FFFD). An empty path, or a
// file that cannot be opened, gives a text that has ended.
SettingsFileState OpenSettingsText(const char* path, SettingsText& text);

// Closes the file, if any; the text is not to be read afterwards.
void CloseSettingsText(SettingsText& text);

// The next byte of the text, left in place; EOF once the text has ended: at the file's end
// (or a read error) or at its first Ctrl-Z character, where a Windows text file ends.
int PeekText(SettingsText& text);

// Takes the byte PeekText answered; only after a PeekText that did not answer EOF.
void TakeText(SettingsText& text);

// Space, tab, line feed, carriage return, vertical tab and form feed.
bool IsSpace(int byte);
bool IsLineEnd(int byte);

// Takes white space, line ends included, and answers the first byte after it, left in place,
// or EOF. Megabytes of white space pass in one tight loop per block.
int SkipSpace(SettingsText& text);

// Takes every byte up to the end of the line, leaving the line end (or the text's end) in
// place. A line of megabytes passes in one tight loop per block.
void SkipToLineEnd(SettingsText& text);
