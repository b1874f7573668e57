// The start: the settings file's forms and encodings against the whole log they give, where the
// files are, and what a start keeps of an earlier one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/key_bindings.h"
#include "config/missing_parts_log.h"
#include "config/settings.h"
#include "settings_start.h"

namespace {

// The controls with the given texts first; an empty text, or one not given, is the default.
ControlTexts Controls(std::initializer_list<std::string> first = {}) {
    ControlTexts texts = Defaults;
    std::size_t i = 0;
    for (const std::string& text : first) {
        if (!text.empty()) {
            texts[i] = text;
        }
        ++i;
    }
    return texts;
}

std::size_t ControlLabelled(const std::string& label) {
    std::size_t control = 0;
    while (control < BindingCount && Label(control) != label) {
        ++control;
    }
    return control;
}

// The whole log of a start: the five lines, the release, the settings file with what became of
// it ("read", "not found", "cannot be opened"), then the lines that say why each control not
// taken from it is what it is, each ended by CR LF.
std::string ExpectedLog(const ControlTexts& controls, const std::string& settingsPath,
                        const char* settingsState, const std::vector<std::string>& reasons) {
    std::string log =
        BindingLines(controls) + VersionLine + "settings " + settingsPath + ": " + settingsState + "\r\n";
    for (const std::string& reason : reasons) {
        log += reason + "\r\n";
    }
    return log;
}

// Counts direct entries only: a subfolder counts as one, whatever it holds.
std::size_t EntryCount(const fs::path& folder) {
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// The text in UTF-16, after its byte-order mark, as Notepad saves "Unicode" (little-endian) and
// "Unicode big endian". The text is UTF-8; a character past U+FFFF becomes a surrogate pair.
std::string Utf16(std::string_view utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto unit = [&](std::uint32_t u) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const std::uint32_t lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
        i += length;
    }
    return bytes;
}

// A reason line for a control that has its default.
std::string Kept(const std::string& label, const std::string& why) {
    return label + ": " + why + ", so it is " + Defaults[ControlLabelled(label)];
}

// The same reason for each control from `first` on.
std::vector<std::string> FromOn(const std::string& first, const std::string& why) {
    std::vector<std::string> lines;
    for (std::size_t control = ControlLabelled(first); control < BindingCount; ++control) {
        lines.push_back(Kept(Label(control), why));
    }
    return lines;
}

const std::string NotRead = "the settings file was not read";
const std::string EndsBefore = "the settings end before its number";
const std::string NotNamed = "the settings do not name it";

// The lines of a four-number start whose field for `label` was not taken: why, then one line
// for each later control, which keeps its default too.
std::vector<std::string> FaultAt(const std::string& label, const std::string& why) {
    std::vector<std::string> lines = FromOn(label, "reading stopped at an earlier number");
    lines.front() = Kept(label, why);
    return lines;
}

// The lines with one more after them.
std::vector<std::string> operator+(std::vector<std::string> lines, const std::string& line) {
    lines.push_back(line);
    return lines;
}

// The lines of a named start whose lines name only the given controls, well or not: those
// given, then one for each other control.
std::vector<std::string> NamedOnly(std::vector<std::string> lines, std::initializer_list<std::string> named) {
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (std::find(named.begin(), named.end(), Label(control)) == named.end()) {
            lines.push_back(Kept(Label(control), NotNamed));
        }
    }
    return lines;
}

// The text with each LF made CR LF, as the release ships its text files.
std::string WithCrLf(const std::string& text) {
    std::string crLf;
    for (const char c : text) {
        crLf += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return crLf;
}

struct SettingsCase {
    std::string what;
    std::optional<std::string> settings; // none: nothing there; "cannot be opened": a folder
    ControlTexts controls;
    const char* state;
    std::vector<std::string> reasons;
};

std::vector<SettingsCase> StartCases() {
    const std::string releaseCrLf = WithCrLf(ReadFile(HELICREW_SAMPLE_SETTINGS));
    // A text that Notepad saves as "Unicode": a comment in German, a control named in any case,
    // a line whose name is misspelt with a non-ASCII letter.
    const std::string international = "; Einstellungen für HeliCrew\r\n[HeliCrew]\r\nRappel = input_jump\r\n"
                                      "länd = 24\r\ndelete = 25 \r\n";
    const std::vector<std::string> internationalReasons =
        NamedOnly({"unknown name at \"l\\xC3\\xA4nd = 24\": the line is ignored"}, {"rappel", "delete"});
    const ControlTexts internationalControls = Controls({"22 INPUT_JUMP", "", "", "25 INPUT_AIM"});
    return {
        {"no settings file", std::nullopt, Controls(), "not found", FromOn("rappel", NotRead)},
        {"a folder where the settings file should be", "", Controls(), "cannot be opened",
         FromOn("rappel", NotRead)},
        {"the release's file, with the CR LF line ends it ships with", releaseCrLf, Controls(), "read", {}},
        {"empty file", "", Controls(), "read", FromOn("rappel", NotNamed)},
        {"only white space", " \t\r\n\v\f", Controls(), "read", FromOn("rappel", NotNamed)},

        // Four numbers, as 1.x files hold them.
        {"four lines, CR LF", "22\r\n23\r\n24\r\n25\r\n", Controls22To25, "read", {}},
        {"one line, tabs and spaces, no line end", "22\t23 \t24\t\t25", Controls22To25, "read", {}},
        {"every kind of white space", "\v1\f2\r3\n 4", Controls1To4, "read", {}},
        {"a section and comments on top of four numbers",
         "[HeliCrew]\r\n; rappel, weapon change, land, delete\r\n  # as numbers\r\n\r\n22 23 24 25\r\n",
         Controls22To25,
         "read",
         {}},
        {"three integers", "7 8 9\r\n",
         Controls({"7 INPUT_CINEMATIC_SLOWMO", "8 INPUT_SCRIPTED_FLY_UD", "9 INPUT_SCRIPTED_FLY_LR"}), "read",
         FromOn("delete", EndsBefore)},
        {"three integers, file ends on a digit", "7 8 9",
         Controls({"7 INPUT_CINEMATIC_SLOWMO", "8 INPUT_SCRIPTED_FLY_UD", "9 INPUT_SCRIPTED_FLY_LR"}), "read",
         FromOn("delete", EndsBefore)},
        {"commas between the numbers", "22, 23, 24, 25", Controls(), "read",
         FaultAt("rappel", "text right after the number at \"22, 23, 24, 25\"")},
        {"a letter for a digit: 5l", "73 52 5l 47", Controls(), "read",
         FaultAt("land", "text right after the number at \"5l 47\"")},
        {"a comment right after a number", "22;rappel\r\n23 24 25", Controls(), "read",
         FaultAt("rappel", "text right after the number at \"22;rappel\"")},
        {"letters in field two", "21 abc 22 23", Controls({"21 INPUT_SPRINT"}), "read",
         FaultAt("weapon change", "no number at \"abc 22 23\"")},
        {"sign without digits", "- 1 2 3", Controls(), "read", FaultAt("rappel", "no number at \"- 1 2 3\"")},
        {"bytes outside printable ASCII, quoted escaped", "5 x\ty\x01\xFF\r\n6",
         Controls({"5 INPUT_LOOK_LEFT_ONLY"}), "read",
         FaultAt("weapon change", "no number at \"x\\x09y\\x01\\xFF\"")},
        {"eleven digits", "99999999999 1 2 3", Controls(), "read",
         FaultAt("rappel", "a number too large for a control at \"99999999999 1 2 3\"")},
        {"eleven digits, negative", "-99999999999 1 2 3", Controls(), "read",
         FaultAt("rappel", "a number too large for a control at \"-99999999999 1 2 3\"")},
        {"seventy digits, quoted up to sixty-four", std::string(70, '9'), Controls(), "read",
         FaultAt("rappel", "a number too large for a control at \"" + std::string(64, '9') + "...\"")},
        {"thirty digits of leading zeros",
         "000000000000000000000000000022 23 24 25",
         Controls22To25,
         "read",
         {}},
        {"32-bit limits and one past",
         "2147483647 -2147483648 2147483648 5",
         Controls({"2147483647 b~ERROR~w", "-2147483648 b~ERROR~w"}),
         "read",
         {Kept("land", "a number too large for a control at \"2147483648 5\""),
          Kept("delete", "reading stopped at an earlier number"),
          "rappel 2147483647: no control of the game has that number",
          "weapon change -2147483648: no control of the game has that number"}},
        {"one below the smallest", "-2147483649 5", Controls(), "read",
         FaultAt("rappel", "a number too large for a control at \"-2147483649 5\"")},
        {"plus and minus signs",
         "+24 -5 +0 -0",
         {"24 INPUT_ATTACK", "-5 b~ERROR~w", "0 INPUT_NEXT_CAMERA", "0 INPUT_NEXT_CAMERA"},
         "read",
         {"weapon change -5: no control of the game has that number",
          "land and delete share one control: 0 INPUT_NEXT_CAMERA"}},
        {"leading zeros and the last row",
         "073 0 00337 0052",
         {"73 INPUT_VEH_DUCK", "0 INPUT_NEXT_CAMERA", "337 INPUT_MAP_POI", "52 INPUT_CONTEXT_SECONDARY"},
         "read",
         {}},
        {"400 and -1",
         "400 -1 51 47",
         Controls({"400 b~ERROR~w", "-1 b~ERROR~w"}),
         "read",
         {"rappel 400: no control of the game has that number",
          "weapon change -1: no control of the game has that number"}},
        {"identifier past the table",
         "338 1 2 3",
         {"338 b~ERROR~w", "1 INPUT_LOOK_LR", "2 INPUT_LOOK_UD", "3 INPUT_LOOK_UP_ONLY"},
         "read",
         {"rappel 338: no control of the game has that number"}},
        {"trailing text", "1 2 3 4 rappel 5 6 7 8", Controls1To4, "read", {}},

        // Names and values.
        {"rappel = 73 lines, with and without spaces",
         "rappel = 22\r\nweapon change=23\r\n  land =24\r\ndelete\t=\t25\r\n",
         Controls22To25,
         "read",
         {}},
        {"control names in any case, and weapon_change",
         "Rappel = input_jump\r\nWEAPON_CHANGE = Input_Enter\r\nLand=INPUT_ATTACK\r\ndElEtE = input_aim",
         Controls22To25,
         "read",
         {}},
        {"one control named, comments and a section between",
         "# HeliCrew\r\n[controls]\r\n; the rappel control\r\nrappel = 22\r\n", Controls({"22 INPUT_JUMP"}),
         "read", NamedOnly({}, {"rappel"})},
        {"a misspelt name, as the first line and later",
         "rapel=22\r\nland = 24\r\nlnad = 25\r\nrappel 23\r\n", Controls({"", "", "24 INPUT_ATTACK"}), "read",
         NamedOnly({"unknown name at \"rapel=22\": the line is ignored",
                    "unknown name at \"lnad = 25\": the line is ignored",
                    "unknown name at \"rappel 23\": the line is ignored"},
                   {"land"})},
        {"bad values: a misspelt control, a comment after the value, nothing, two numbers",
         "rappel = INPUT_JUMPP\r\nweapon change = 23 ; enter\r\nland =\r\ndelete = 25 26\r\n",
         Controls(),
         "read",
         {Kept("rappel", "neither a number nor a control name at \"rappel = INPUT_JUMPP\""),
          Kept("weapon change", "neither a number nor a control name at \"weapon change = 23 ; enter\""),
          Kept("land", "neither a number nor a control name at \"land =\""),
          Kept("delete", "neither a number nor a control name at \"delete = 25 26\"")}},
        {"a control given twice: the later good line wins, a bad one changes nothing",
         "rappel = 22\r\nrappel = 23\r\nland = 24\r\nland = 5l\r\n",
         Controls({"23 INPUT_ENTER", "", "24 INPUT_ATTACK"}), "read",
         NamedOnly({"land: neither a number nor a control name at \"land = 5l\", so it is 24 INPUT_ATTACK"},
                   {"rappel", "land"})},
        {"named numbers: 400, -1, too large",
         "rappel = 400\r\nweapon change = -1\r\nland = 99999999999\r\ndelete = +0047\r\n",
         Controls({"400 b~ERROR~w", "-1 b~ERROR~w"}),
         "read",
         {Kept("land", "a number too large for a control at \"land = 99999999999\""),
          "rappel 400: no control of the game has that number",
          "weapon change -1: no control of the game has that number"}},
        {"two controls on one number", "rappel = 51\r\n", Controls({"51 INPUT_CONTEXT"}), "read",
         NamedOnly({}, {"rappel"}) + "rappel and land share one control: 51 INPUT_CONTEXT"},
        {"three controls on one number", "weapon change = INPUT_DETONATE\r\nland = 47\r\n",
         Controls({"", "47 INPUT_DETONATE", "47 INPUT_DETONATE"}), "read",
         NamedOnly({}, {"weapon change", "land"}) +
             "weapon change, land and delete share one control: 47 INPUT_DETONATE"},
        {"a line longer than the quote", "rappel = " + std::string(70, 'x'), Controls(), "read",
         NamedOnly({Kept("rappel", "neither a number nor a control name at \"rappel = " +
                                       std::string(55, 'x') + "...\"")},
                   {"rappel"})},
        {"more ignored lines than the log lists",
         [] {
             std::string lines;
             for (int i = 0; i < 20; ++i) {
                 lines.append("x").append(std::to_string(i)).append(" = 1\r\n");
             }
             return lines;
         }(),
         Controls(), "read",
         [] {
             std::vector<std::string> lines;
             for (int i = 0; i < 16; ++i) {
                 lines.push_back(std::string("unknown name at \"x")
                                     .append(std::to_string(i))
                                     .append(" = 1\": the line is ignored"));
             }
             lines.push_back("4 more lines are ignored");
             return NamedOnly(lines, {});
         }()},

        // Encodings and the end of the text.
        {"UTF-16, little-endian", Utf16(international, false), internationalControls, "read",
         internationalReasons},
        {"UTF-16, big-endian", Utf16(international, true), internationalControls, "read",
         internationalReasons},
        {"UTF-16, four numbers", Utf16("22 23 24 25\r\n", false), Controls22To25, "read", {}},
        {"UTF-16 with a lone surrogate and an odd last byte",
         Utf16("rappel = 22\r\nx", false).insert(4, "\x00\xD8", 2) + "\x41", Controls(), "read",
         NamedOnly({"unknown name at \"r\\xEF\\xBF\\xBDappel = 22\": the line is ignored",
                    "unknown name at \"x\\xEF\\xBF\\xBD\": the line is ignored"},
                   {})},
        {"byte-order mark: the same file without it",
         "\xEF\xBB\xBF"
         "22 23 24 25",
         Controls22To25,
         "read",
         {}},
        {"byte-order mark alone", "\xEF\xBB\xBF", Controls(), "read", FromOn("rappel", NotNamed)},
        {"byte-order mark cut short",
         "\xEF\xBB"
         "73 52 51 47",
         Controls(), "read",
         NamedOnly({"unknown name at \"\\xEF\\xBB73 52 51 47\": the line is ignored"}, {})},
        {"byte-order mark twice: the second counts",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "73",
         Controls(), "read", NamedOnly({"unknown name at \"\\xEF\\xBB\\xBF73\": the line is ignored"}, {})},
        {"byte-order mark after white space",
         " \xEF\xBB\xBF"
         "73",
         Controls(), "read", NamedOnly({"unknown name at \"\\xEF\\xBB\\xBF73\": the line is ignored"}, {})},
        // A Ctrl-Z byte ends the text, as the Windows text mode ends a file there.
        {"Ctrl-Z first: no text at all",
         "\x1A"
         "73 52 51 47",
         Controls(), "read", FromOn("rappel", NotNamed)},
        {"Ctrl-Z after the second integer", "1 2 \x1A 3 4", Controls({"1 INPUT_LOOK_LR", "2 INPUT_LOOK_UD"}),
         "read", FromOn("land", EndsBefore)},
        {"Ctrl-Z right after a number's digits",
         "7 8\x1A"
         "9 10",
         Controls({"7 INPUT_CINEMATIC_SLOWMO", "8 INPUT_SCRIPTED_FLY_UD"}), "read",
         FromOn("land", EndsBefore)},
        {"Ctrl-Z after a sign", "5 -\x1A", Controls({"5 INPUT_LOOK_LEFT_ONLY"}), "read",
         FaultAt("weapon change", "no number at \"-\"")},
        {"Ctrl-Z after the fourth integer",
         "1 2 3 4\x1A"
         "5",
         Controls1To4,
         "read",
         {}},
        {"Ctrl-Z inside a named line",
         "rappel = 22\x1A"
         "3\r\nland = 24",
         Controls({"22 INPUT_JUMP"}), "read", NamedOnly({}, {"rappel"})},
    };
}

TEST_F(SettingsStart, FirstStartReadsLogsAndExplainsEachBinding) {
    const fs::path settingsFile = game / "HeliCrew.ini";
    for (const SettingsCase& c : StartCases()) {
        SCOPED_TRACE(c.what);
        fs::remove_all(settingsFile);
        if (std::string_view(c.state) == "cannot be opened") {
            fs::create_directory(settingsFile);
        } else if (c.settings) {
            WriteSettings(*c.settings);
        }
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(c.controls));
        EXPECT_EQ(Log(), ExpectedLog(c.controls, Utf8(settingsFile), c.state, c.reasons));
    }
}

// The file is taken in blocks: white space, a number or a byte-order mark that a block's end cuts
// reads as in one piece, and a file far larger than a block reads to its end. A UTF-16 file is
// read 32 KiB at a time, its byte-order mark included, and a character that a read cuts in two
// (a surrogate pair here) is decoded whole.
TEST_F(SettingsStart, BlockEdgesChangeNothing) {
    const std::size_t block = 64 * 1024;
    const std::size_t wideUnits = 32 * 1024 / 2;
    struct Case {
        const char* what;
        std::string settings;
        std::vector<std::string> reasons;
    };
    const std::vector<Case> cases = {
        {"white space up to a block's end", std::string(block, ' ') + "22 23 24 25", {}},
        {"a number cut by the block's end", std::string(block - 1, ' ') + "22 23 24 25", {}},
        {"the four numbers around the block's end", std::string(block - 6, '\n') + "22 23 24 25", {}},
        {"a sign at the block's last byte", std::string(block - 1, ' ') + "+22 23 24 25", {}},
        {"three blocks and a half of white space", std::string(block * 7 / 2, '\t') + "22 23 24 25", {}},
        {"a number of many blocks' digits, zeros before the value",
         std::string(block * 3, '0') + "22 23 24 25",
         {}},
        {"a named line cut by the block's end",
         std::string(block - 5, ' ') + "rappel = 22\nweapon change = 23\nland = 24\ndelete = 25",
         {}},
        {"UTF-16: a number cut by the first read's end",
         Utf16(std::string(wideUnits - 2, ' ') + "22 23 24 25", false),
         {}},
        {"UTF-16: a surrogate pair cut by the first read's end",
         Utf16(std::string(wideUnits - 2, ' ') +
                   "\U0001F600 = 1\nrappel = 22\nweapon change = 23\nland = 24\n"
                   "delete = 25",
               false),
         {"unknown name at \"\\xF0\\x9F\\x98\\x80 = 1\": the line is ignored"}},
        {"UTF-16: three reads and a half of white space",
         Utf16(std::string(wideUnits * 7 / 2, '\t') + "22 23 24 25", true),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.settings);
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(Controls22To25));
        EXPECT_EQ(Log(), ExpectedLog(Controls22To25, Utf8(game / "HeliCrew.ini"), "read", c.reasons));
    }
}

TEST_F(SettingsStart, AnEarlierLogIsEmptiedAndEachLineIsInTheFileOnceWritten) {
    // Far longer than the new log, so a log opened without being emptied would leave old bytes
    // after the new lines.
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
    // Picks out the last line. The log ends with CR LF, so the search starts three bytes before
    // the end, at the last character before that CR; it finds the line break in front of the last
    // line, and 2 steps over it.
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
    // Kept so that the comparison covers the whole file: the lines about missing parts must come
    // after the start lines and leave them unchanged.
    const std::string startLines = Log();
    // Nine calls give four lines: four parts at their first mention, in the order of the calls,
    // nothing for the four repeats, and nothing for GamePart::Count.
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
    // Only the last extension is replaced, so "Crew.v2.asi" keeps its ".v2"; a module without an
    // extension gains one.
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
        // Resets before the log is removed below, as Windows can refuse to delete a file that is
        // still open.
        ResetConfigState();
        // sizeof counts the terminating null, so 1 is taken off; only the log's first line is
        // compared.
        EXPECT_EQ(ReadFile(cwd / c.logName).substr(0, sizeof Header - 1), Header);
        EXPECT_FALSE(fs::exists(game / c.logName));
        // The third case uses the same settings and log names as the first, so the files are
        // cleared away for it to start without them.
        fs::remove(game / c.settingsName);
        fs::remove(cwd / c.settingsName);
        fs::remove(cwd / c.logName);
    }
}

TEST_F(SettingsStart, AsksForThePathOfTheModuleItWasGiven) {
    // Only the variable's address matters: LoadSettings has to pass the module it was given on to
    // the platform unchanged.
    int moduleStandIn = 0;
    LoadSettings(&moduleStandIn);
    EXPECT_EQ(SimPlatform::LastModuleAsked(), &moduleStandIn);
}

// The platform gives no path when it has none, or one it cut or cannot spell as UTF-8.
TEST_F(SettingsStart, UnusableModulePathTouchesNoFileAndGivesTheDefaults) {
    WriteSettings("1 2 3 4");
    SimPlatform::SetModulePath("");
    for (const BindingRow& row : BindingRows) {
        KeyBindings.*row.field = 5;
    }
    LoadSettings(nullptr);
    EXPECT_EQ(CurrentBindings(), ValuesOf(Defaults));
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
        WriteFile(fs::path(module).replace_extension("ini"), "22 23 24 25");
        SimPlatform::SetModulePath(Utf8(module));
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(Controls22To25));
        ResetConfigState();
        const fs::path log = cwd / fs::path(c.module).replace_extension("log");
        EXPECT_EQ(ReadFile(log),
                  ExpectedLog(Controls22To25, Utf8(fs::path(module).replace_extension("ini")), "read", {}));
        fs::remove(log);
        RemoveByPathOfAnyLength(fs::path(module).replace_extension("ini"));
        for (fs::path inside = folder; inside != game; inside = inside.parent_path()) {
            RemoveByPathOfAnyLength(inside);
        }
    }
}

TEST_F(SettingsStart, LogThatCannotBeOpenedStillLetsTheSettingsBeRead) {
    // A folder under the log's name makes opening the log fail, without depending on file
    // permissions.
    fs::create_directory(cwd / "HeliCrew.log");
    WriteSettings("1 2 3 4");
    LoadSettings(nullptr);
    EXPECT_EQ(CurrentBindings(), (BindingValues{1, 2, 3, 4}));
    // The folder must still stand: the start may not remove it to make room for its log.
    EXPECT_TRUE(fs::is_directory(cwd / "HeliCrew.log"));
}

TEST_F(SettingsStart, SecondStartRereadsTheBindingsAndKeepsTheFirstStartsLog) {
    struct Case {
        const char* what;
        const char* settings; // nullptr: the file is gone by the second start
        BindingValues expected;
    };
    // The first start reads "1 2 3 4"; whatever the second read takes nothing for gets its
    // default, as at the first start.
    const Case cases[] = {
        {"all four changed", "6 7 8 9", {6, 7, 8, 9}},
        {"settings file removed", nullptr, {73, 52, 51, 47}},
        {"three integers", "6 7 8", {6, 7, 8, 47}},
        {"letters in field two", "6 x 8 9", {6, 52, 51, 47}},
        {"eleven digits", "99999999999 7 8 9", {73, 52, 51, 47}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "6 7 8 9",
         {6, 7, 8, 9}},
        {"Ctrl-Z after the first integer",
         "6\x1A"
         "7 8 9",
         {6, 52, 51, 47}},
        {"named lines", "land = 8", {73, 52, 8, 47}},
    };
    const std::string firstLog = ExpectedLog(Controls1To4, Utf8(game / "HeliCrew.ini"), "read", {});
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
    const std::string asInTheSource = ReadFile(HELICREW_SAMPLE_SETTINGS);
    for (const std::string& settings : {asInTheSource, WithCrLf(asInTheSource)}) {
        WriteSettings(settings);
        ResetConfigState();
        LoadSettings(nullptr);
        EXPECT_EQ(CurrentBindings(), ValuesOf(Defaults));
        EXPECT_EQ(Log(), ExpectedLog(Defaults, Utf8(game / "HeliCrew.ini"), "read", {}));
    }
}

} // namespace
