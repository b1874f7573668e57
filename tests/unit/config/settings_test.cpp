#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/key_bindings.h"
#include "config/missing_parts_log.h"
#include "config/settings.h"
#include "sim_platform.h"
#include "test_files.h"
#include "test_seams.h"

namespace {

namespace fs = std::filesystem;

constexpr char Header[] = "read controls from log HeliCrew-controls.txt\r\n";
constexpr char VersionLine[] = "HeliCrew " HELICREW_VERSION "\r\n";

// The bindings' labels in file order, as their log lines begin.
constexpr const char* Labels[] = {"rappel", "weapon change", "land", "delete"};

struct LoggedBinding {
    std::int32_t value;
    const char* name;
};

// The five lines a start writes for the given bindings, CR LF after each.
std::string BindingLines(const LoggedBinding (&bindings)[4]) {
    std::string log = Header;
    for (int i = 0; i < 4; ++i) {
        log += std::string(Labels[i]) + " " + std::to_string(bindings[i].value) + " " + bindings[i].name +
               "\r\n";
    }
    return log;
}

// The whole log of a start: the five lines, the release, the settings file with what became of
// it ("read", "not found", "cannot be opened"), then the lines that say why a binding was not
// taken from it, each ended by CR LF.
std::string ExpectedLog(const LoggedBinding (&bindings)[4], const std::string& settingsPath,
                        const char* settingsState, const std::vector<std::string>& reasons) {
    std::string log =
        BindingLines(bindings) + VersionLine + "settings " + settingsPath + ": " + settingsState + "\r\n";
    for (const std::string& reason : reasons) {
        log += reason + "\r\n";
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
constexpr LoggedBinding Four[4] = {
    {73, "INPUT_VEH_DUCK"}, {52, "INPUT_CONTEXT_SECONDARY"}, {51, "INPUT_CONTEXT"}, {47, "INPUT_DETONATE"}};

// The reason lines, at the first start (every binding kept is 0).
const std::string NotRead = ": the settings file was not read, so it is 0 INPUT_NEXT_CAMERA";
const std::string EndsBefore = ": the settings end before its number, so it is 0 INPUT_NEXT_CAMERA";
const std::string StoppedBefore = ": reading stopped at an earlier number, so it is 0 INPUT_NEXT_CAMERA";

const std::string LargestText = "2147483647 b~ERROR~w";
const std::string SmallestText = "-2147483648 b~ERROR~w";

// One reason line for each label from `first` on.
std::vector<std::string> From(const char* first, const std::string& reason) {
    std::vector<std::string> lines;
    for (const char* label : Labels) {
        if (!lines.empty() || std::string(label) == first) {
            lines.push_back(label + reason);
        }
    }
    return lines;
}

// The lines of a start whose number for `label` was missing or too large: why, and what the
// binding became, then one line for each later binding, which keeps its 0.
std::vector<std::string> FaultAt(const char* label, const std::string& why,
                                 const std::string& became = "0 INPUT_NEXT_CAMERA") {
    std::vector<std::string> lines = From(label, StoppedBefore);
    lines.front() = std::string(label) + ": " + why + ", so it is " + became;
    return lines;
}

TEST_F(SettingsStart, FirstStartReadsLogsAndExplainsEachBinding) {
    // The state tells what lies at the settings path: nothing ("not found"), a folder ("cannot be
    // opened") or a file of the given bytes ("read").
    struct Case {
        const char* what;
        std::string settings;
        LoggedBinding expected[4];
        const char* state;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"no settings file", "", {Zero, Zero, Zero, Zero}, "not found", From("rappel", NotRead)},
        {"a folder where the settings file should be",
         "",
         {Zero, Zero, Zero, Zero},
         "cannot be opened",
         From("rappel", NotRead)},
        {"empty file", "", {Zero, Zero, Zero, Zero}, "read", From("rappel", EndsBefore)},
        {"only white space", " \t\r\n\v\f", {Zero, Zero, Zero, Zero}, "read", From("rappel", EndsBefore)},
        {"four lines, CR LF", "73\r\n52\r\n51\r\n47\r\n", {Four[0], Four[1], Four[2], Four[3]}, "read", {}},
        {"one line, tabs and spaces, no line end",
         "73\t52 \t51\t\t47",
         {Four[0], Four[1], Four[2], Four[3]},
         "read",
         {}},
        {"every kind of white space",
         "\v1\f2\r3\n 4",
         {{1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, {3, "INPUT_LOOK_UP_ONLY"}, {4, "INPUT_LOOK_DOWN_ONLY"}},
         "read",
         {}},
        {"three integers",
         "7 8 9\r\n",
         {{7, "INPUT_CINEMATIC_SLOWMO"}, {8, "INPUT_SCRIPTED_FLY_UD"}, {9, "INPUT_SCRIPTED_FLY_LR"}, Zero},
         "read",
         From("delete", EndsBefore)},
        {"three integers, file ends on a digit",
         "7 8 9",
         {{7, "INPUT_CINEMATIC_SLOWMO"}, {8, "INPUT_SCRIPTED_FLY_UD"}, {9, "INPUT_SCRIPTED_FLY_LR"}, Zero},
         "read",
         From("delete", EndsBefore)},
        {"a key name before each number",
         "rappel=73\r\nweapon change=52\r\nland=51\r\ndelete=47\r\n",
         {Zero, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "no number at \"rappel=73\"")},
        {"a comment line on top",
         "; rappel, weapon change, land, delete\r\n73 52 51 47\r\n",
         {Zero, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "no number at \"; rappel, weapon cha...\"")},
        {"letters in field two",
         "21 abc 22 23",
         {{21, "INPUT_SPRINT"}, Zero, Zero, Zero},
         "read",
         FaultAt("weapon change", "no number at \"abc 22 23\"")},
        {"integer followed by letters",
         "22x 1 2 3",
         {{22, "INPUT_JUMP"}, Zero, Zero, Zero},
         "read",
         FaultAt("weapon change", "no number at \"x 1 2 3\"")},
        {"sign without digits",
         "- 1 2 3",
         {Zero, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "no number at \"- 1 2 3\"")},
        {"bytes outside printable ASCII, quoted escaped",
         "5 x\ty\x01\xFF\r\n6",
         {{5, "INPUT_LOOK_LEFT_ONLY"}, Zero, Zero, Zero},
         "read",
         FaultAt("weapon change", "no number at \"x\\x09y\\x01\\xFF\"")},
        {"eleven digits",
         "99999999999 1 2 3",
         {Largest, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "a number too large for a control at \"99999999999 1 2 3\"", LargestText)},
        {"eleven digits, negative",
         "-99999999999 1 2 3",
         {Smallest, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "a number too large for a control at \"-99999999999 1 2 3\"", SmallestText)},
        {"thirty digits, quoted up to twenty",
         "123456789012345678901234567890",
         {Largest, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "a number too large for a control at \"12345678901234567890...\"", LargestText)},
        {"thirty digits of leading zeros",
         "000000000000000000000000000073 52 51 47",
         {Four[0], Four[1], Four[2], Four[3]},
         "read",
         {}},
        {"32-bit limits and one past",
         "2147483647 -2147483648 2147483648 5",
         {Largest, Smallest, Largest, Zero},
         "read",
         FaultAt("land", "a number too large for a control at \"2147483648 5\"", LargestText)},
        {"one below the smallest",
         "-2147483649 5",
         {Smallest, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "a number too large for a control at \"-2147483649 5\"", SmallestText)},
        {"plus and minus signs",
         "+24 -5 +0 -0",
         {{24, "INPUT_ATTACK"}, {-5, "b~ERROR~w"}, Zero, Zero},
         "read",
         {}},
        {"leading zeros and the last row",
         "073 0 00337 0052",
         {{73, "INPUT_VEH_DUCK"}, Zero, {337, "INPUT_MAP_POI"}, {52, "INPUT_CONTEXT_SECONDARY"}},
         "read",
         {}},
        {"identifier past the table",
         "338 1 2 3",
         {{338, "b~ERROR~w"}, {1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, {3, "INPUT_LOOK_UP_ONLY"}},
         "read",
         {}},
        {"byte-order mark: the same file without it",
         "\xEF\xBB\xBF"
         "73 52 51 47",
         {Four[0], Four[1], Four[2], Four[3]},
         "read",
         {}},
        {"byte-order mark alone",
         "\xEF\xBB\xBF",
         {Zero, Zero, Zero, Zero},
         "read",
         From("rappel", EndsBefore)},
        {"byte-order mark cut short",
         "\xEF\xBB"
         "73 52 51 47",
         {Zero, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "no number at \"\\xEF\\xBB73 52 51 47\"")},
        {"byte-order mark twice: the second counts",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "73",
         {Zero, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "no number at \"\\xEF\\xBB\\xBF73\"")},
        {"byte-order mark after white space",
         " \xEF\xBB\xBF"
         "73",
         {Zero, Zero, Zero, Zero},
         "read",
         FaultAt("rappel", "no number at \"\\xEF\\xBB\\xBF73\"")},
        {"trailing text",
         "1 2 3 4 rappel 5 6 7 8",
         {{1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, {3, "INPUT_LOOK_UP_ONLY"}, {4, "INPUT_LOOK_DOWN_ONLY"}},
         "read",
         {}},
        // A Ctrl-Z byte ends the text, as the Windows text mode ends a file there.
        {"Ctrl-Z first: no text at all",
         "\x1A"
         "73 52 51 47",
         {Zero, Zero, Zero, Zero},
         "read",
         From("rappel", EndsBefore)},
        {"Ctrl-Z after the second integer",
         "1 2 \x1A 3 4",
         {{1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, Zero, Zero},
         "read",
         From("land", EndsBefore)},
        {"Ctrl-Z right after a number's digits",
         "7 8\x1A"
         "9 10",
         {{7, "INPUT_CINEMATIC_SLOWMO"}, {8, "INPUT_SCRIPTED_FLY_UD"}, Zero, Zero},
         "read",
         From("land", EndsBefore)},
        {"Ctrl-Z after a sign",
         "5 -\x1A",
         {{5, "INPUT_LOOK_LEFT_ONLY"}, Zero, Zero, Zero},
         "read",
         FaultAt("weapon change", "no number at \"-\"")},
        {"Ctrl-Z after the fourth integer",
         "1 2 3 4\x1A"
         "5",
         {{1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, {3, "INPUT_LOOK_UP_ONLY"}, {4, "INPUT_LOOK_DOWN_ONLY"}},
         "read",
         {}},
    };
    const fs::path settingsFile = game / "HeliCrew.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(settingsFile);
        if (std::string_view(c.state) == "cannot be opened") {
            fs::create_directory(settingsFile);
        } else if (std::string_view(c.state) == "read") {
            WriteSettings(c.settings);
        }
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(c.expected));
        EXPECT_EQ(Log(), ExpectedLog(c.expected, Utf8(settingsFile), c.state, c.reasons));
    }
}

// The file is taken in blocks: white space, a number or a byte-order mark that a block's end cuts
// reads as in one piece, and a file far larger than a block reads to its end.
TEST_F(SettingsStart, BlockEdgesChangeNothing) {
    const std::size_t block = 64 * 1024;
    struct Case {
        const char* what;
        std::string settings;
    };
    const std::vector<Case> cases = {
        {"white space up to a block's end", std::string(block, ' ') + "73 52 51 47"},
        {"a number cut by the block's end", std::string(block - 1, ' ') + "73 52 51 47"},
        {"the four numbers around the block's end", std::string(block - 6, '\n') + "73 52 51 47"},
        {"a sign at the block's last byte", std::string(block - 1, ' ') + "+73 52 51 47"},
        {"three blocks and a half of white space", std::string(block * 7 / 2, '\t') + "73 52 51 47"},
        {"a number of many blocks' digits, zeros before the value",
         std::string(block * 3, '0') + "73 52 51 47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings);
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(Four));
        EXPECT_EQ(Log(), ExpectedLog(Four, Utf8(game / "HeliCrew.ini"), "read", {}));
    }
}

TEST_F(SettingsStart, AnEarlierLogIsEmptiedAndEachLineIsInTheFileOnceWritten) {
    WriteFile(cwd / "HeliCrew.log", std::string(4000, 'x') + "\r\nan earlier start's lines\r\n");
    WriteSettings("73 52 51 47");
    LoadSettings(nullptr);
    // Read while the log is still open: every line is flushed as soon as it is written.
    EXPECT_EQ(Log(), "read controls from log HeliCrew-controls.txt\r\n"
                     "rappel 73 INPUT_VEH_DUCK\r\n"
                     "weapon change 52 INPUT_CONTEXT_SECONDARY\r\n"
                     "land 51 INPUT_CONTEXT\r\n"
                     "delete 47 INPUT_DETONATE\r\n"
                     "HeliCrew " HELICREW_VERSION "\r\n"
                     "settings " +
                         Utf8(game / "HeliCrew.ini") + ": read\r\n");
    LogNotInThisGame(GamePart::WeaponInfoTable);
    EXPECT_EQ(
        Log().substr(Log().rfind("\r\n", Log().size() - 3) + 2),
        "not found in this game: weapon-info table; cannons cannot be told from rockets: every helicopter "
        "weapon is announced and fired as rockets\r\n")
        << "a line written after the start is in the file at once too";
}

// After an update of the game, parts of it that the plugin reads may be gone; the log names each
// once, whenever the plugin first misses it.
TEST_F(SettingsStart, EachPartMissingInThisGameIsLoggedOnceAfterTheStartLines) {
    WriteSettings("73 52 51 47");
    LoadSettings(nullptr);
    const std::string startLines = Log();
    for (const GamePart part : {GamePart::RappelPermission, GamePart::WeaponList, GamePart::RappelPermission,
                                GamePart::EntityLookup, GamePart::WeaponInfoTable, GamePart::WeaponList,
                                GamePart::Count, GamePart::EntityLookup, GamePart::WeaponInfoTable}) {
        LogNotInThisGame(part);
    }
    EXPECT_EQ(Log(),
              startLines +
                  "not found in this game: rappel permission; only helicopters that allow rappelling by "
                  "themselves can be used\r\n"
                  "not found in this game: weapon list; helicopter weapons cannot be changed\r\n"
                  "not found in this game: entity lookup; only helicopters that allow rappelling by "
                  "themselves can be used, and helicopter weapons cannot be changed\r\n"
                  "not found in this game: weapon-info table; cannons cannot be told from rockets: every "
                  "helicopter weapon is announced and fired as rockets\r\n");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = game / fs::path(c.folder);
        const fs::path module = folder / fs::path(c.module);
        fs::create_directories(folder);
        WriteFile(fs::path(module).replace_extension("ini"), "73 52 51 47");
        SimPlatform::SetModulePath(Utf8(module));
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(Four));
        ResetConfigState();
        const fs::path log = cwd / fs::path(c.module).replace_extension("log");
        EXPECT_EQ(ReadFile(log),
                  ExpectedLog(Four, Utf8(fs::path(module).replace_extension("ini")), "read", {}));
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
         {6, 7, 8, 9}},
        {"Ctrl-Z after the first integer",
         "6\x1A"
         "7 8 9",
         {6, 2, 3, 4}},
    };
    const std::string firstLog = ExpectedLog(
        {{1, "INPUT_LOOK_LR"}, {2, "INPUT_LOOK_UD"}, {3, "INPUT_LOOK_UP_ONLY"}, {4, "INPUT_LOOK_DOWN_ONLY"}},
        Utf8(game / "HeliCrew.ini"), "read", {});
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

// As it lies in the source, and with the CR LF line ends it ships with.
TEST_F(SettingsStart, ShippedSampleSettingsReadAsDocumented) {
    std::string crLf;
    for (const char c : ReadFile(HELICREW_SAMPLE_SETTINGS)) {
        crLf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    for (const std::string& settings : {ReadFile(HELICREW_SAMPLE_SETTINGS), crLf}) {
        WriteSettings(settings);
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(Four));
        EXPECT_EQ(Log(), ExpectedLog(Four, Utf8(game / "HeliCrew.ini"), "read", {}));
    }
}

} // namespace
