// The reader of the settings file: the controls of BindingRows, in either of its two forms,
// and why each control that the file did not give is what it is.
//
// Blank lines, comment lines (their first character that is not white space is ';' or '#')
// and section lines ('[') before anything else are passed over. The first other character
// tells the form:
// - a sign or a digit: four whole numbers, one per control in the order of BindingRows,
//   separated by white space, everything after the fourth ignored. Each is an optional sign
//   and decimal digits, ended by white space or the end of the text. A field without digits,
//   with a number too large for 32 bits, or with another character right after its digits is
//   not taken, and neither is any field after it.
// - anything else: lines of "<name> = <value>", spaces optional; the name is a control's label
//   in any case, a space in it also written '_' ("weapon_change"); the value a whole number or
//   a control's name (INPUT_VEH_DUCK) in any case. Blank, comment and section lines are
//   ignored; a later good line for a control wins over an earlier one; a line with another
//   name, or with a value that is neither, is ignored.
// A control that the file does not give keeps its default (BindingRow::defaultControl).
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/key_bindings.h"
#include "config/settings_text.h"

// Why a control is not what the file says, or why a line of it was ignored.
enum class SettingsReasonKind {
    NotOpened,       // no file was opened
    Ended,           // four numbers: the text ended before its number
    AfterFault,      // four numbers: an earlier number was not taken
    NoNumber,        // four numbers: no digit where its number begins
    TooLarge,        // its number is past the 32-bit range
    TextAfterNumber, // four numbers: another character right after its digits
    NotNamed,        // named form: no line names it
    BadValue,        // named form: its value is neither a number nor a control name
    UnknownName,     // named form: a line that names no control
};

// The most bytes of the file quoted: from where the number was to begin (four numbers) or
// where the line's text begins (named form) up to the end of that line, as they are (any
// byte value).
inline constexpr std::size_t QuoteCapacity = 64;

struct SettingsQuote {
    unsigned char text[QuoteCapacity];
    std::size_t length;
    bool cut; // the line went on past the quote
};

struct SettingsReason {
    SettingsReasonKind kind;
    std::size_t control; // its row in BindingRows; none for UnknownName
    SettingsQuote quote; // for NoNumber, TooLarge, TextAfterNumber, BadValue and UnknownName
};

// The named form lists this many of the lines it ignores; the others are only counted.
inline constexpr std::size_t IgnoredLinesListed = 16;
inline constexpr std::size_t ReasonCapacity = IgnoredLinesListed + BindingCount;

// Some 1.5 KiB: keep it in static storage, not on the script's stack.
struct SettingsRead {
    SettingsFileState state;
    KeyBindingsRecord bindings;
    // Four numbers: one for each control not taken, in the order of BindingRows. Named form:
    // the ignored lines in file order, then one for each control that no line named.
    SettingsReason reasons[ReasonCapacity];
    std::size_t reasonCount;
    std::size_t ignoredLinesNotListed;
};

// Reads the settings file at that UTF-8 path (OpenSettingsText) into `read`, through `text`,
// which it closes again. A file that cannot be opened gives every control its default, with
// a NotOpened reason each.
void ReadSettings(const char* path, SettingsText& text, SettingsRead& read);
