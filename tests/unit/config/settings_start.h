// What the settings tests share: a start of the plugin in a folder of its own, and the log's
// lines as a start writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/key_bindings.h"
#include "sim_platform.h"
#include "test_files.h"
#include "test_seams.h"

namespace fs = std::filesystem;

inline constexpr char Header[] = "read controls from log HeliCrew-controls.txt\r\n";
inline constexpr char VersionLine[] = "HeliCrew " HELICREW_VERSION "\r\n";

// What the log says of each control, "<identifier> <name>", in the order of BindingRows.
using ControlTexts = std::vector<std::string>;

// The release's controls: what every control that the file does not give is.
inline const ControlTexts Defaults = {"73 INPUT_VEH_DUCK", "52 INPUT_CONTEXT_SECONDARY", "51 INPUT_CONTEXT",
                                      "47 INPUT_DETONATE"};

// The controls of the files "22 23 24 25" and "1 2 3 4", which many cases read.
inline const ControlTexts Controls22To25 = {"22 INPUT_JUMP", "23 INPUT_ENTER", "24 INPUT_ATTACK",
                                            "25 INPUT_AIM"};
inline const ControlTexts Controls1To4 = {"1 INPUT_LOOK_LR", "2 INPUT_LOOK_UD", "3 INPUT_LOOK_UP_ONLY",
                                          "4 INPUT_LOOK_DOWN_ONLY"};

inline std::string Label(std::size_t control) {
    return BindingRows[control].label;
}

// The texts given, then the defaults of the controls after them.
inline ControlTexts WithDefaults(ControlTexts controls) {
    for (std::size_t i = controls.size(); i < BindingCount; ++i) {
        controls.push_back(Defaults[i]);
    }
    return controls;
}

// One line per control, "<label> <identifier> <name>", CR LF after each; a control without a
// text has its default.
inline std::string ControlLines(const ControlTexts& controls) {
    const ControlTexts texts = WithDefaults(controls);
    std::string lines;
    for (std::size_t i = 0; i < BindingCount; ++i) {
        lines += Label(i) + " " + texts[i] + "\r\n";
    }
    return lines;
}

// The five lines a start writes for the given controls.
inline std::string BindingLines(const ControlTexts& controls) {
    return Header + ControlLines(controls);
}

// The bytes of the file, "<missing>" when there is none.
inline std::string ReadFile(const fs::path& path) {
    return ReadWholeFile(path).value_or("<missing>");
}

inline void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file) << path;
}

// A fresh start in a folder of its own: the module lives in <root>/game, the process's current
// directory is <root>/cwd, and the bindings and log are as a newly loaded module has them.
class SettingsStart : public ::testing::Test {
  protected:
    void SetUp() override {
        root = scratch.Path();
        game = root / "game";
        cwd = root / "cwd";
        fs::create_directory(game);
        fs::create_directory(cwd);
        previousCwd = fs::current_path();
        fs::current_path(cwd);
        SimPlatform::Reset();
        SimPlatform::SetModulePath(Utf8(game / "HeliCrew.asi"));
        ResetConfigState();
    }

    void TearDown() override {
        ResetConfigState();
        SimPlatform::Reset();
        fs::current_path(previousCwd);
    }

    void WriteSettings(std::string_view bytes) { WriteFile(game / "HeliCrew.ini", bytes); }
    std::string Log() const { return ReadFile(cwd / "HeliCrew.log"); }

    ScratchFolder scratch{"helicrew-config-"};
    fs::path root;
    fs::path game;
    fs::path cwd;
    fs::path previousCwd;
};

// The bindings in the order of BindingRows.
using BindingValues = std::vector<std::int32_t>;

inline BindingValues CurrentBindings() {
    BindingValues values;
    for (const BindingRow& row : BindingRows) {
        values.push_back(KeyBindings.*row.field);
    }
    return values;
}

// The identifiers the texts begin with; a control without a text has its default.
inline BindingValues ValuesOf(const ControlTexts& controls) {
    BindingValues values;
    for (const std::string& text : WithDefaults(controls)) {
        values.push_back(std::stoi(text));
    }
    return values;
}
