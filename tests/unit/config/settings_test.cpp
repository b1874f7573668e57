#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "config/key_bindings.h"
#include "config/settings.h"
#include "sim_platform.h"
#include "test_files.h"
#include "test_seams.h"

namespace {

namespace fs = std::filesystem;

constexpr char Header[] = "read controls from log HeliCrew-controls.md (beside HeliCrew.asi; also "
                          "docs/controls.md in the source)\r\n";

struct LoggedBinding {
    std::int32_t value;
    const char* name;
};

// The five lines a start writes for the given bindings, CR LF after each.
std::string ExpectedLog(const LoggedBinding (&bindings)[4]) {
    const char* const labels[] = {"rappel", "weapon change", "land", "delete"};
    std::string log = Header;
    for (int i = 0; i < 4; ++i) {
        log += std::string(labels[i]) + " " + std::to_string(bindings[i].value) + " " + bindings[i].name +
               "\r\n";
    }
    return log;
}

// The bytes of the file, "<missing>" when there is none.
std::string ReadFile(const fs::path& path) {
    return ReadWholeFile(path).value_or("<missing>");
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file) << path;
}

std::size_t EntryCount(const fs::path& folder) {
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// A fresh start in a folder of its own: the module lives in <root>/game, the process's current
// directory is <root>/cwd, and the bindings and log are as a newly loaded module has them.
class SettingsStart : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        do {
            root = fs::temp_directory_path() / ("helicrew-config-" + std::to_string(random()));
        } while (!fs::create_directory(root));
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
        fs::remove_all(root);
    }

    void WriteSettings(std::string_view bytes) { WriteFile(game / "HeliCrew.ini", bytes); }
    std::string Log() const { return ReadFile(cwd / "HeliCrew.log"); }

    fs::path root;
    fs::path game;
    fs::path cwd;
    fs::path previousCwd;
};

// The bindings in file order: rappel, weapon change, land, delete.
using BindingValues = std::array<std::int32_t, 4>;

BindingValues CurrentBindings() {
    return {KeyBindings.rappelControl, KeyBindings.weaponChangeControl, KeyBindings.landControl,
            KeyBindings.deleteControl};
}

BindingValues ValuesOf(const LoggedBinding (&bindings)[4]) {
    return {bindings[0].value, bindings[1].value, bindings[2].value, bindings[3].value};
}

constexpr LoggedBinding Zero = {0, "INPUT_NEXT_CAMERA"};
constexpr LoggedBinding Largest = {INT32_MAX, "b~ERROR~w"};
constexpr LoggedBinding Smallest = {INT32_MIN, "b~ERROR~w"};

TEST_F(SettingsStart, FirstStartReadsAndLogsEachBinding) {
    struct Case {
        const char* what;
        const char* settings; // nullptr: no settings file
        LoggedBinding expected[4];
    };
    const Case cases[] = {
        {"no settings file", nullptr, {Zero, Zero, Zero, Zero}},
        {"empty file", "", {Zero, Zero, Zero, Zero}},
        {"only white space", " \t\r\n\v\f", {Zero, Zero, Zero, Zero}},
        {"four lines, CR LF",
         "73\r\n52\r\n51\r\n47\r\n",
         {{73, "INPUT_VEH_DUCK"},
          {52, "INPUT_CONTEXT_SECONDARY"},
          {51, "INPUT_CONTEXT"},
          {47, "INPUT_DETONATE"}}},
        {"one line, tabs and spaces, no line end",
         "73\t52 \t51\t\t47",
         {{73, "INPUT_VEH_DUCK"},
          {52, "INPUT_CONTEXT_SECONDARY"},
          {51, "INPUT_CONTEXT"},
          {47, "INPUT_DETONATE"}}},
        {"every kind of white space",
         "\v1\f2\r3\n 4",
         {{1, "INPUT_LOOK_LR"},
          {2, "INPUT_LOOK_UD"},
          {3, "INPUT_LOOK_UP_ONLY"},
          {4, "INPUT_LOOK_DOWN_ONLY"}}},
        {"three integers",
         "7 8 9\r\n",
         {{7, "INPUT_CINEMATIC_SLOWMO"}, {8, "INPUT_SCRIPTED_FLY_UD"}, {9, "INPUT_SCRIPTED_FLY_LR"}, Zero}},
        {"three integers, file ends on a digit",
         "7 8 9",
         {{7, "INPUT_CINEMATIC_SLOWMO"}, {8, "INPUT_SCRIPTED_FLY_UD"}, {9, "INPUT_SCRIPTED_FLY_LR"}, Zero}},
        {"letters in field two", "21 abc 22 23", {{21, "INPUT_SPRINT"}, Zero, Zero, Zero}},
        {"integer followed by letters", "22x 1 2 3", {{22, "INPUT_JUMP"}, Zero, Zero, Zero}},
        {"sign without digits", "- 1 2 3", {Zero, Zero, Zero, Zero}},
        {"eleven digits", "99999999999 1 2 3", {Largest, Zero, Zero, Zero}},
        {"eleven digits, negative", "-99999999999 1 2 3", {Smallest, Zero, Zero, Zero}},
        {"32-bit limits and one past",
         "2147483647 -2147483648 2147483648 5",
         {Largest, Smallest, Largest, Zero}},
        {"one below the smallest", "-2147483649 5", {Smallest, Zero, Zero, Zero}},
        {"plus and minus signs", "+24 -5 +0 -0", {{24, "INPUT_ATTACK"}, {-5, "b~ERROR~w"}, Zero, Zero}},
        {"leading zeros and the last row",
         "073 0 00337 0052",
         {{73, "INPUT_VEH_DUCK"}, Zero, {337, "INPUT_MAP_POI"}, {52, "INPUT_CONTEXT_SECONDARY"}}},
        {"identifier past the table",
         "338 1 2 3",
         {{338, "b~ERROR~w"}, {1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, {3, "INPUT_LOOK_UP_ONLY"}}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "73 52 51 47",
         {Zero, Zero, Zero, Zero}},
        {"trailing text",
         "1 2 3 4 rappel 5 6 7 8",
         {{1, "INPUT_LOOK_LR"},
          {2, "INPUT_LOOK_UD"},
          {3, "INPUT_LOOK_UP_ONLY"},
          {4, "INPUT_LOOK_DOWN_ONLY"}}},
        // A Ctrl-Z byte ends the text, as the Windows text mode ends a file there.
        {"Ctrl-Z first: no text at all",
         "\x1A"
         "73 52 51 47",
         {Zero, Zero, Zero, Zero}},
        {"Ctrl-Z after the second integer",
         "1 2 \x1A 3 4",
         {{1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, Zero, Zero}},
        {"Ctrl-Z right after a number's digits",
         "7 8\x1A"
         "9 10",
         {{7, "INPUT_CINEMATIC_SLOWMO"}, {8, "INPUT_SCRIPTED_FLY_UD"}, Zero, Zero}},
        {"Ctrl-Z after a sign", "5 -\x1A", {{5, "INPUT_LOOK_LEFT_ONLY"}, Zero, Zero, Zero}},
        {"Ctrl-Z after the fourth integer",
         "1 2 3 4\x1A"
         "5",
         {{1, "INPUT_LOOK_LR"},
          {2, "INPUT_LOOK_UD"},
          {3, "INPUT_LOOK_UP_ONLY"},
          {4, "INPUT_LOOK_DOWN_ONLY"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(game / "HeliCrew.ini");
        if (c.settings != nullptr) {
            WriteSettings(c.settings);
        }
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(c.expected));
        EXPECT_EQ(Log(), ExpectedLog(c.expected));
    }
}

TEST_F(SettingsStart, LogHoldsExactlyFiveLinesOnceWritten) {
    WriteFile(cwd / "HeliCrew.log", std::string(4000, 'x') + "\r\nan earlier start's lines\r\n");
    WriteSettings("73 52 51 47");
    LoadSettings(nullptr);
    // Read while the log is still open: every line is flushed as soon as it is written.
    EXPECT_EQ(Log(),
              "read controls from log HeliCrew-controls.md (beside HeliCrew.asi; also docs/controls.md "
              "in the source)\r\n"
              "rappel 73 INPUT_VEH_DUCK\r\n"
              "weapon change 52 INPUT_CONTEXT_SECONDARY\r\n"
              "land 51 INPUT_CONTEXT\r\n"
              "delete 47 INPUT_DETONATE\r\n");
}

TEST_F(SettingsStart, SettingsComeFromTheModuleFolderAndTheLogGoesToTheCurrentOne) {
    struct Case {
        const char* moduleName;
        const char* settingsName;
        const char* logName;
    };
    const Case cases[] = {
        {"HeliCrew.asi", "HeliCrew.ini", "HeliCrew.log"},
        {"Crew.v2.asi", "Crew.v2.ini", "Crew.v2.log"},
        {"HeliCrew", "HeliCrew.ini", "HeliCrew.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moduleName);
        SimPlatform::SetModulePath(Utf8(game / c.moduleName));
        WriteFile(game / c.settingsName, "1 2 3 4");
        // A decoy in the current directory must not be read.
        WriteFile(cwd / c.settingsName, "9 9 9 9");
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), (BindingValues{1, 2, 3, 4}));
        ResetConfigState();
        EXPECT_EQ(ReadFile(cwd / c.logName).substr(0, sizeof Header - 1), Header);
        EXPECT_FALSE(fs::exists(game / c.logName));
        fs::remove(game / c.settingsName);
        fs::remove(cwd / c.settingsName);
        fs::remove(cwd / c.logName);
    }
}

TEST_F(SettingsStart, AsksForThePathOfTheModuleItWasGiven) {
    int moduleStandIn = 0;
    LoadSettings(&moduleStandIn);
    EXPECT_EQ(SimPlatform::LastModuleAsked(), &moduleStandIn);
}

// The platform gives no path when it has none, or one it cut or cannot spell as UTF-8.
TEST_F(SettingsStart, UnusableModulePathTouchesNoFileAndKeepsTheBindings) {
    WriteSettings("1 2 3 4");
    SimPlatform::SetModulePath("");
    KeyBindings = {5, 6, 7, 8};
    LoadSettings(nullptr);
    EXPECT_EQ(CurrentBindings(), (BindingValues{5, 6, 7, 8}));
    EXPECT_EQ(EntryCount(cwd), 0u);
    EXPECT_EQ(EntryCount(game), 1u);
}

// Wherever the player put the game: folders named in other scripts, a module named in one
// (its log is named after it), and a path far past the 260 characters of the narrow file
// functions.
TEST_F(SettingsStart, SettingsAreReadAndTheLogWrittenWhereverTheGameLies) {
    struct Case {
        const char* what;
        std::u8string folder; // inside the game folder
        std::u8string module;
    };
    const std::u8string step(60, u8'd');
    const Case cases[] = {
        {"a folder in Cyrillic", u8"Игры/Вертолёт", u8"HeliCrew.asi"},
        {"a folder in Chinese", u8"游戏/直升机", u8"HeliCrew.asi"},
        {"a module named in Cyrillic", u8"plain", u8"Экипаж.asi"},
        {"a path of more than 300 characters",
         step + u8"/" + step + u8"/" + step + u8"/" + step + u8"/" + step, u8"HeliCrew.asi"},
    };
    const LoggedBinding expected[4] = {{73, "INPUT_VEH_DUCK"},
                                       {52, "INPUT_CONTEXT_SECONDARY"},
                                       {51, "INPUT_CONTEXT"},
                                       {47, "INPUT_DETONATE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = game / fs::path(c.folder);
        const fs::path module = folder / fs::path(c.module);
        fs::create_directories(folder);
        WriteFile(fs::path(module).replace_extension("ini"), "73 52 51 47");
        SimPlatform::SetModulePath(Utf8(module));
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(expected));
        ResetConfigState();
        const fs::path log = cwd / fs::path(c.module).replace_extension("log");
        EXPECT_EQ(ReadFile(log), ExpectedLog(expected));
        fs::remove(log);
        RemoveByPathOfAnyLength(fs::path(module).replace_extension("ini"));
        for (fs::path inside = folder; inside != game; inside = inside.parent_path()) {
            RemoveByPathOfAnyLength(inside);
        }
    }
}

TEST_F(SettingsStart, LogThatCannotBeOpenedStillLetsTheSettingsBeRead) {
    fs::create_directory(cwd / "HeliCrew.log");
    WriteSettings("1 2 3 4");
    LoadSettings(nullptr);
    EXPECT_EQ(CurrentBindings(), (BindingValues{1, 2, 3, 4}));
    EXPECT_TRUE(fs::is_directory(cwd / "HeliCrew.log"));
}

TEST_F(SettingsStart, SecondStartRereadsTheBindingsAndKeepsTheFirstStartsLog) {
    struct Case {
        const char* what;
        const char* settings; // nullptr: the file is gone by the second start
        BindingValues expected;
    };
    // The first start reads "1 2 3 4"; whatever the second read takes nothing for stays so.
    const Case cases[] = {
        {"all four changed", "6 7 8 9", {6, 7, 8, 9}},
        {"settings file removed", nullptr, {1, 2, 3, 4}},
        {"three integers", "6 7 8", {6, 7, 8, 4}},
        {"letters in field two", "6 x 8 9", {6, 0, 3, 4}},
        {"eleven digits", "99999999999 7 8 9", {INT32_MAX, 2, 3, 4}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "6 7 8 9",
         {0, 2, 3, 4}},
        {"Ctrl-Z after the first integer",
         "6\x1A"
         "7 8 9",
         {6, 2, 3, 4}},
    };
    const std::string firstLog = ExpectedLog(
        {{1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, {3, "INPUT_LOOK_UP_ONLY"}, {4, "INPUT_LOOK_DOWN_ONLY"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetConfigState();
        WriteSettings("1 2 3 4");
        LoadSettings(nullptr);
        fs::remove(game / "HeliCrew.ini");
        if (c.settings != nullptr) {
            WriteSettings(c.settings);
        }
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), c.expected);
        EXPECT_EQ(Log(), firstLog);
    }
}

TEST_F(SettingsStart, ShippedSampleSettingsReadAsDocumented) {
    WriteSettings(ReadFile(HELICREW_SAMPLE_SETTINGS));
    LoadSettings(nullptr);
    const LoggedBinding expected[4] = {{73, "INPUT_VEH_DUCK"},
                                       {52, "INPUT_CONTEXT_SECONDARY"},
                                       {51, "INPUT_CONTEXT"},
                                       {47, "INPUT_DETONATE"}};
    EXPECT_EQ(CurrentBindings(), ValuesOf(expected));
    EXPECT_EQ(Log(), ExpectedLog(expected));
}

} // namespace
