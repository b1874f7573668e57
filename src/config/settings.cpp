#include "config/settings.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "config/control_names.h"
#include "config/file_names.h"
#include "config/key_bindings.h"
#include "platform/platform.h"
#include "test_seams.h"

KeyBindingSet KeyBindings;

namespace {

// Line 1 tells the player where to look up the numbers the other lines show.
constexpr char LogHeader[] =
    "read controls from log HeliCrew-controls.md (beside HeliCrew.asi; also docs/controls.md in the source)";
// Both files are opened in binary mode, so that their bytes are the same on every platform
// the tests run on: the line end is written as the bytes a Windows text file holds, and the
// settings end where the Windows text mode ends a file, at its end or at a Ctrl-Z byte.
constexpr char LineEnd[] = "\r\n";
constexpr int TextEndByte = 0x1A;
constexpr std::size_t LineCapacity = 256;

constexpr std::int32_t LargestBinding = INT32_MAX;
constexpr std::uint64_t LargestNegativeMagnitude = 2147483648u;

// Stays open from the first start until the module unloads, so that a second start of the
// script in the same process cannot overwrite the first start's lines. Once failed, every
// later write is dropped.
struct LogStream {
    std::FILE* file = nullptr;
    bool failed = false;
    ~LogStream();
};

LogStream Log;

void CloseLogStream(LogStream& log) {
    if (log.file != nullptr) {
        std::fclose(log.file);
    }
    log.file = nullptr;
    log.failed = false;
}

LogStream::~LogStream() {
    CloseLogStream(*this);
}

struct SettingsStream {
    std::FILE* file;
    bool failed;
    bool ended; // the text has ended: nothing more is read from the file
};

// The names of a start's two files. Static, not on the script's stack: each holds any path
// the system allows.
FileNameText LogName;
FileNameText SettingsPath;

// One integer as the file spells it, before it is fitted into a binding. The magnitude stops
// growing once it is past every 32-bit value, so any number of digits is safe.
struct DecimalField {
    bool negative;
    bool anyDigit;
    std::uint64_t magnitude;
};

// The log's name: the last element of the module's path with the extension "log". A module
// path the platform cannot give names no file.
void NameLog(std::string_view modulePath) {
    LogName.text[0] = '\0';
    if (!modulePath.empty()) {
        ReplaceExtension(LastElement(modulePath), "log", LogName);
    }
}

// The settings path: the module's path with the extension "ini".
void NameSettings(std::string_view modulePath) {
    SettingsPath.text[0] = '\0';
    if (!modulePath.empty()) {
        ReplaceExtension(modulePath, "ini", SettingsPath);
    }
}

void OpenLog() {
    if (Log.file != nullptr || LogName.text[0] == '\0') {
        Log.failed = true;
        return;
    }
    Log.file = Platform::OpenFile(LogName.text, Platform::FileAccess::Write);
    Log.failed = Log.file == nullptr;
}

// Flushed at once so that the player can read the line while the host keeps running.
void WriteLogLine(const char* line) {
    if (Log.failed || Log.file == nullptr) {
        return;
    }
    if (std::fputs(line, Log.file) < 0 || std::fputs(LineEnd, Log.file) < 0 || std::fflush(Log.file) != 0) {
        Log.failed = true;
    }
}

void WriteLogHeader() {
    WriteLogLine(LogHeader);
}

// format takes the binding's identifier (%i) and its control name (%s).
[[gnu::format(printf, 1, 2)]] void LogBinding(const char* format, ...) {
    char line[LineCapacity];
    std::va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length >= 0) {
        WriteLogLine(line);
    }
}

SettingsStream OpenSettings() {
    SettingsStream settings{};
    if (SettingsPath.text[0] != '\0') {
        settings.file = Platform::OpenFile(SettingsPath.text, Platform::FileAccess::Read);
    }
    settings.failed = settings.file == nullptr;
    return settings;
}

void CloseSettings(SettingsStream& settings) {
    if (settings.file != nullptr) {
        std::fclose(settings.file);
    }
    settings.file = nullptr;
}

bool IsSpace(int byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

// The next byte of the text, or EOF once it has ended.
int NextByte(SettingsStream& settings) {
    if (settings.ended) {
        return EOF;
    }
    const int byte = std::fgetc(settings.file);
    if (byte == EOF || byte == TextEndByte) {
        settings.ended = true;
        return EOF;
    }
    return byte;
}

// The first byte that is not white space, or EOF.
int SkipSpace(SettingsStream& settings) {
    int byte = NextByte(settings);
    while (IsSpace(byte)) {
        byte = NextByte(settings);
    }
    return byte;
}

// Takes an optional sign and every digit after it, starting at byte; the byte that ends the
// field goes back to the file, where the next read begins.
DecimalField ReadDecimalField(SettingsStream& settings, int byte) {
    DecimalField field{};
    if (byte == '+' || byte == '-') {
        field.negative = byte == '-';
        byte = NextByte(settings);
    }
    while (IsDigit(byte)) {
        field.anyDigit = true;
        if (field.magnitude <= LargestNegativeMagnitude) {
            field.magnitude = field.magnitude * 10 + static_cast<std::uint64_t>(byte - '0');
        }
        byte = NextByte(settings);
    }
    if (byte != EOF) {
        std::ungetc(byte, settings.file);
    }
    return field;
}

// No digit gives 0, a value past the 32-bit range its nearest limit; both fail the stream.
void StoreField(const DecimalField& field, SettingsStream& settings, std::int32_t& binding) {
    const std::uint64_t limit = field.negative ? LargestNegativeMagnitude : std::uint64_t{LargestBinding};
    if (!field.anyDigit) {
        binding = 0;
        settings.failed = true;
    } else if (field.magnitude > limit) {
        binding = field.negative ? INT32_MIN : LargestBinding;
        settings.failed = true;
    } else {
        const std::int64_t magnitude = static_cast<std::int64_t>(field.magnitude);
        binding = static_cast<std::int32_t>(field.negative ? -magnitude : magnitude);
    }
}

// A failed stream, or one that ends before the next number, leaves the binding as it is, so a
// short or broken file keeps the values of an earlier start for every binding after the fault.
// (A stream that ends right after a number's digits fails at the next read in the same way.)
void ReadBinding(SettingsStream& settings, std::int32_t& binding) {
    if (settings.failed) {
        return;
    }
    const int first = SkipSpace(settings);
    if (first == EOF) {
        settings.failed = true;
        return;
    }
    StoreField(ReadDecimalField(settings, first), settings, binding);
}

} // namespace

void LoadSettings(void* module) {
    const std::string_view modulePath = Platform::ModuleFileName(module);
    NameLog(modulePath);
    OpenLog();
    NameSettings(modulePath);
    WriteLogHeader();
    SettingsStream settings = OpenSettings();
    ReadBinding(settings, KeyBindings.rappelControl);
    LogBinding("rappel %i %s", KeyBindings.rappelControl, ControlName(KeyBindings.rappelControl).text);
    ReadBinding(settings, KeyBindings.weaponChangeControl);
    LogBinding("weapon change %i %s", KeyBindings.weaponChangeControl,
               ControlName(KeyBindings.weaponChangeControl).text);
    ReadBinding(settings, KeyBindings.landControl);
    LogBinding("land %i %s", KeyBindings.landControl, ControlName(KeyBindings.landControl).text);
    ReadBinding(settings, KeyBindings.deleteControl);
    LogBinding("delete %i %s", KeyBindings.deleteControl, ControlName(KeyBindings.deleteControl).text);
    CloseSettings(settings);
}

void CloseLog() {
    CloseLogStream(Log);
}

void ResetConfigState() {
    KeyBindings = KeyBindingSet{};
    CloseLogStream(Log);
}
