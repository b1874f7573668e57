#include "config/log_stream.h"

#include <cstddef>

#include "platform/platform.h"

LogStreamRecord Log;

namespace {

constexpr char LogHeader[] =
    "read controls from log HeliCrew-controls.md (beside HeliCrew.asi; also docs/controls.md in the source)";
// Opened in binary mode, so that its bytes are the same on every platform the tests run on:
// the line end is written as the bytes a Windows text file holds.
constexpr char LineEnd[] = "\r\n";
constexpr std::size_t LineCapacity = 256;

// Flushed at once so that the player can read the line while the host keeps running.
void WriteLogLine(const char* line) {
    if (Log.failed || Log.file == nullptr) {
        return;
    }
    std::FILE* const file = Log.file.get();
    if (std::fputs(line, file) < 0 || std::fputs(LineEnd, file) < 0 || std::fflush(file) != 0) {
        Log.failed = true;
    }
}

} // namespace

void LogFileCloser::operator()(std::FILE* file) const {
    std::fclose(file);
}

void OpenLog(const char* name) {
    if (Log.file != nullptr || name[0] == '\0') {
        Log.failed = true;
        return;
    }
    Log.file.reset(Platform::OpenFile(name, Platform::FileAccess::Write));
    Log.failed = Log.file == nullptr;
}

void WriteLogHeader() {
    WriteLogLine(LogHeader);
}

void LogBinding(const char* label, std::int32_t controlId, const char* controlName) {
    char line[LineCapacity];
    if (std::snprintf(line, sizeof line, "%s %i %s", label, controlId, controlName) >= 0) {
        WriteLogLine(line);
    }
}
