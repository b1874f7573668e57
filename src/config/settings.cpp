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

KeyBindingSet KeyBindings;

namespace {

// Line 1 tells the player where to look up the numbers the other lines show.
constexpr char LogHeader[] =
    "read controls from log HeliCrew-controls.md (beside HeliCrew.asi; also docs/controls.md in the source)";
// Both files are opened in binary mode, so the line end is written as the bytes a Windows
// text file holds, the same on every platform the tests run on.
constexpr char LineEnd[] = "\r\n";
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
};

// One integer as the file spells it, before it is fitted into a binding. The magnitude stops
// growing once it is past every 32-bit value, so any number of digits is safe.
struct DecimalField {
    bool negative;
    bool anyDigit;
    std::uint64_t magnitude;
};

// The module's path, or an empty text when the platform cannot give one that names a file.
FileNameText UsableModulePath(void* module) {
    FileNameText path{};
    const std::size_t length = Platform::ModuleFileName(module, path.text, ModulePathCapacity);
    if (length == 0 || !Platform::IsFileSystemText(path.text)) {
        return FileNameText{};
    }
    return path;
}

FileNameText LogName(const FileNameText& modulePath) {
    if (modulePath.text[0] == '\0') {
        return FileNameText{};
    }
    return ReplaceExtension(LastElement(modulePath.text), "log");
}

FileNameText SettingsPath(const FileNameText& modulePath) {
    if (modulePath.text[0] == '\0') {
        return FileNameText{};
    }
    return ReplaceExtension(modulePath.text, "ini");
}

void OpenLog(const FileNameText& name) {
    if (Log.file != nullptr || name.text[0] == '\0') {
        Log.failed = true;
        return;
    }
    Log.file = std::fopen(name.text, "wb");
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

SettingsStream OpenSettings(const FileNameText& path) {
    SettingsStream settings{};
    if (path.text[0] != '\0') {
        settings.file = std::fopen(path.text, "rb");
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

// The first byte that is not white space, or EOF.
int SkipSpace(std::FILE* file) {
    int byte = std::fgetc(file);
    while (IsSpace(byte)) {
        byte = std::fgetc(file);
    }
    return byte;
}

// Takes an optional sign and every digit after it, starting at byte; the byte that ends the
// field goes back to the file, where the next read begins.
DecimalField ReadDecimalField(std::FILE* file, int byte) {
    DecimalField field{};
    if (byte == '+' || byte == '-') {
        field.negative = byte == '-';
        byte = std::fgetc(file);
    }
    while (IsDigit(byte)) {
        field.anyDigit = true;
        if (field.magnitude <= LargestNegativeMagnitude) {
            field.magnitude = field.magnitude * 10 + static_cast<std::uint64_t>(byte - '0');
        }
        byte = std::fgetc(file);
    }
    std::ungetc(byte, file);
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
    const int first = SkipSpace(settings.file);
    if (first == EOF) {
        settings.failed = true;
        return;
    }
    StoreField(ReadDecimalField(settings.file, first), settings, binding);
}

} // namespace

void LoadSettings(void* module) {
    const FileNameText modulePath = UsableModulePath(module);
    OpenLog(LogName(modulePath));
    const FileNameText settingsPath = SettingsPath(modulePath);
    WriteLogHeader();
    SettingsStream settings = OpenSettings(settingsPath);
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
