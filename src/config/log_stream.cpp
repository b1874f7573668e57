#include "config/log_stream.h"

#include "platform/platform.h"

LogStreamRecord Log;

namespace {

// The control list ships beside the plugin under this name.
constexpr char LogHeader[] = "read controls from log HeliCrew-controls.txt";
// The build passes the project's one version number.
constexpr char VersionLine[] = "HeliCrew " HELICREW_VERSION;
// Opened in binary mode, so that its bytes are the same on every platform the tests run on:
// the line end is written as the bytes a Windows text file holds.
constexpr std::string_view LineEnd = "\r\n";
constexpr std::size_t LineCapacity = 256;

bool WritePiece(std::FILE* file, std::string_view piece) {
    return std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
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

void WriteLogLine(std::initializer_list<std::string_view> pieces) {
    if (Log.failed || Log.file == nullptr) {
        return;
    }
    std::FILE* const file = Log.file.get();
    bool written = true;
    for (const std::string_view piece : pieces) {
        written = written && WritePiece(file, piece);
    }
    if (!written || !WritePiece(file, LineEnd) || std::fflush(file) != 0) {
        Log.failed = true;
    }
}

void WriteLogHeader() {
    WriteLogLine({LogHeader});
}

void LogBinding(const char* label, std::int32_t controlId, const char* controlName) {
    char line[LineCapacity];
    if (std::snprintf(line, sizeof line, "%s %i %s", label, controlId, controlName) >= 0) {
        WriteLogLine({line});
    }
}

void LogVersion() {
    WriteLogLine({VersionLine});
}
