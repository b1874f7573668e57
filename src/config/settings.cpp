#include "config/settings.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "config/control_names.h"
#include "config/file_names.h"
#include "config/key_bindings.h"
#include "config/log_stream.h"
#include "config/missing_parts_log.h"
#include "config/settings_reader.h"
#include "config/settings_report.h"
#include "platform/platform.h"

KeyBindingsRecord KeyBindings;

namespace {

// The bindings in the order the settings file holds them, each with the label of its log line.
struct BindingLine {
    const char* label;
    std::int32_t* binding;
};

constexpr BindingLine BindingLines[] = {
    {"rappel", &KeyBindings.rappelControl},
    {"weapon change", &KeyBindings.weaponChangeControl},
    {"land", &KeyBindings.landControl},
    {"delete", &KeyBindings.deleteControl},
};

// The names of a start's two files. Static, not on the script's stack: each holds any path
// the system allows.
FileNameText LogName;
FileNameText SettingsPath;
SettingsStream Settings;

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

} // namespace

// Each binding is logged before the next one is read. The lines that explain the start follow
// the five lines that list the bindings, which stay first.
void LoadSettings(void* module) {
    ForgetPartsNotInThisGame();
    const std::string_view modulePath = Platform::ModuleFileName(module);
    NameLog(modulePath);
    OpenLog(LogName.text);
    NameSettings(modulePath);
    WriteLogHeader();
    OpenSettings(SettingsPath.text, Settings);
    BindingRead reads[std::size(BindingLines)];
    for (std::size_t i = 0; i < std::size(BindingLines); ++i) {
        reads[i] = ReadBinding(Settings, *BindingLines[i].binding);
        LogBinding(BindingLines[i].label, *BindingLines[i].binding,
                   ControlName(*BindingLines[i].binding).text);
    }
    CloseSettings(Settings);
    LogVersion();
    LogSettingsFile(SettingsPath.text, Settings.state);
    for (std::size_t i = 0; i < std::size(BindingLines); ++i) {
        LogBindingNotTaken(BindingLines[i].label, reads[i], *BindingLines[i].binding);
    }
}
