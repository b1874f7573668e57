#include "config/settings.h"

#include <cstdint>
#include <string_view>

#include "config/file_names.h"
#include "config/key_bindings.h"
#include "config/log_stream.h"
#include "config/missing_parts_log.h"
#include "config/settings_reader.h"
#include "config/settings_report.h"
#include "platform/platform.h"

KeyBindingsRecord KeyBindings;

namespace {

constexpr std::uint64_t LookPeriodMs = 1000;

// The file as the last look found it, so that the next look sees a change.
struct SettingsWatchRecord {
    Platform::FileStamp stamp;
    std::uint64_t lookTick;
    // The last look found a file that could not be opened: the next look tries it again even
    // unchanged, since an editor that holds it while saving lets it go without changing it.
    bool openRefused;
};

// The names of a start's two files, the text's block and what the last reading made of it.
// Static, not on the script's stack: each holds any path the system allows, or some 96 KiB.
FileNameText LogName;
FileNameText SettingsPath;
SettingsText Text;
SettingsRead Read;
SettingsWatchRecord Watch;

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

// The file is looked at before it is read: a change while it is read shows at the next look.
void LookAndRead() {
    if (SettingsPath.text[0] != '\0') {
        Watch.stamp = Platform::LookAtFile(SettingsPath.text);
    }
    Watch.lookTick = Platform::TickCount();
    ReadSettings(SettingsPath.text, Text, Read);
    Watch.openRefused = Read.state == SettingsFileState::CannotBeOpened;
}

// After a look that found a change: the controls change only when the file could be read.
bool ReadAgain(bool refusalLogged) {
    ReadSettings(SettingsPath.text, Text, Read);
    if (Read.state == SettingsFileState::CannotBeOpened) {
        Watch.openRefused = true;
        if (!refusalLogged) {
            LogSettingsFile(SettingsPath.text, SettingsStateText(Read.state));
        }
        return false;
    }
    Watch.openRefused = false;
    if (Read.state == SettingsFileState::NotFound) {
        // Gone since the look: the next look finds it gone too, which is no change.
        Watch.stamp = Platform::FileStamp{};
        LogSettingsFile(SettingsPath.text, SettingsStateText(Read.state));
        return false;
    }
    KeyBindings = Read.bindings;
    LogSettingsFile(SettingsPath.text, "read again");
    LogBindingLines(KeyBindings);
    LogSettingsReasons(Read);
    return true;
}

} // namespace

// The lines that explain the start follow the five lines that list the controls, which stay
// first.
void LoadSettings(void* module) {
    ForgetPartsNotInThisGame();
    ForgetSettingsFile();
    const std::string_view modulePath = Platform::ModuleFileName(module);
    NameLog(modulePath);
    OpenLog(LogName.text);
    NameSettings(modulePath);
    WriteLogHeader();
    LookAndRead();
    KeyBindings = Read.bindings;
    LogBindingLines(KeyBindings);
    LogVersion();
    LogSettingsFile(SettingsPath.text, SettingsStateText(Read.state));
    LogSettingsReasons(Read);
}

bool ReadSettingsAgainIfChanged() {
    if (SettingsPath.text[0] == '\0') {
        return false;
    }
    const std::uint64_t now = Platform::TickCount();
    if (now - Watch.lookTick < LookPeriodMs) {
        return false;
    }
    Watch.lookTick = now;
    const Platform::FileStamp stamp = Platform::LookAtFile(SettingsPath.text);
    const bool unchanged = stamp == Watch.stamp;
    if (unchanged && !Watch.openRefused) {
        return false;
    }
    Watch.stamp = stamp;
    if (!stamp.found) {
        Watch.openRefused = false;
        LogSettingsFile(SettingsPath.text, SettingsStateText(SettingsFileState::NotFound));
        return false;
    }
    return ReadAgain(unchanged);
}

void ForgetSettingsFile() {
    LogName.text[0] = '\0';
    SettingsPath.text[0] = '\0';
    Watch = SettingsWatchRecord{};
}
