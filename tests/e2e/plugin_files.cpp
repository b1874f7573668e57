#include "plugin_files.h"

#include <cstdio>
#include <cwchar>

#include "plugin_imports.h"
#include "windows_api.h"

PluginFileCalls PluginFiles;

namespace {

bool IsSettingsPath(const wchar_t* path) {
    constexpr wchar_t Name[] = L"HeliCrew.ini";
    const std::size_t length = std::wcslen(path);
    const std::size_t nameLength = sizeof Name / sizeof Name[0] - 1;
    return length >= nameLength && std::wcscmp(path + length - nameLength, Name) == 0;
}

std::FILE* WatchedWfopen(const wchar_t* path, const wchar_t* mode) {
    if (IsSettingsPath(path)) {
        ++PluginFiles.settingsOpens;
    }
    return _wfopen(path, mode);
}

std::size_t WatchedFread(void* buffer, std::size_t size, std::size_t count, std::FILE* file) {
    ++PluginFiles.reads;
    return std::fread(buffer, size, count, file);
}

int __stdcall WatchedGetFileAttributesExW(const wchar_t* path, int infoLevel, WinFileAttributeData* info) {
    if (IsSettingsPath(path)) {
        ++PluginFiles.settingsLooks;
    }
    return GetFileAttributesExW(path, infoLevel, info);
}

ImportRedirect RuntimeRedirects[] = {
    {"_wfopen", reinterpret_cast<ImportedRoutine>(&WatchedWfopen), false},
    {"fread", reinterpret_cast<ImportedRoutine>(&WatchedFread), false},
};

ImportRedirect SystemRedirects[] = {
    {"GetFileAttributesExW", reinterpret_cast<ImportedRoutine>(&WatchedGetFileAttributesExW), false},
};

} // namespace

bool RedirectPluginFileCalls(void* plugin) {
    PluginFiles = PluginFileCalls{};
    const std::size_t runtime = RedirectPluginImports(plugin, "msvcrt.dll", RuntimeRedirects);
    const std::size_t system = RedirectPluginImports(plugin, "kernel32.dll", SystemRedirects);
    return runtime == 2 && system == 1;
}
