/*
 * Checks how a file name is given another extension and how the last element is taken from a path,
 * for both kinds of slash. The settings path is made from the whole module path and the log name
 * from its last element alone, so each case checks both uses. A second test goes to the size
 * limit, where a path that no longer fits must name nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "config/file_names.h"

namespace {

// ReplaceExtension into storage of its own: a FileNameText holds any path the system allows.
std::string Replaced(std::string_view path, std::string_view extension) {
    // Being static, the storage still holds the previous call's text when the next call starts,
    // which the size test relies on to notice leftover text. The caller gets a copy.
    static FileNameText result;
    ReplaceExtension(path, extension, result);
    return result.text;
}

TEST(FileNames, ExtensionIsReplacedInTheLastElementOnly) {
    struct Case {
        const char* path;
        const char* settingsPath; // ReplaceExtension(path, "ini")
        const char* logName;      // ReplaceExtension(LastElement(path), "log")
    };
    // A dot counts only within the last element and not as its first character: "game.d/HeliCrew"
    // and "game/.hidden" gain an extension, while "game/..x" loses its "x". The name ".." is kept
    // whole, giving "...ini".
    const Case cases[] = {
        {"C:\\Games\\HeliCrew.asi", "C:\\Games\\HeliCrew.ini", "HeliCrew.log"},
        {"/home/player/HeliCrew.asi", "/home/player/HeliCrew.ini", "HeliCrew.log"},
        {"HeliCrew.asi", "HeliCrew.ini", "HeliCrew.log"},
        {"game/HeliCrew", "game/HeliCrew.ini", "HeliCrew.log"},
        {"game.d/HeliCrew", "game.d/HeliCrew.ini", "HeliCrew.log"},
        {"game.d\\HeliCrew", "game.d\\HeliCrew.ini", "HeliCrew.log"},
        {"C:/mixed\\dir.x/Crew.v2.asi", "C:/mixed\\dir.x/Crew.v2.ini", "Crew.v2.log"},
        {"game\\Crew.tar.gz", "game\\Crew.tar.ini", "Crew.tar.log"},
        {"game/.hidden", "game/.hidden.ini", ".hidden.log"},
        {"game/.hidden.asi", "game/.hidden.ini", ".hidden.log"},
        {"game/..x", "game/..ini", "..log"},
        {"game/trailing.", "game/trailing.ini", "trailing.log"},
        {"game/.", "game/..ini", "..log"},
        {"game\\..", "game\\...ini", "...log"},
        {"game/", "game/.ini", ".log"},
        {"", ".ini", ".log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Replaced(c.path, "ini"), c.settingsPath);
        EXPECT_EQ(Replaced(LastElement(c.path), "log"), c.logName);
    }
}

// The longest module path the platform gives, cut by nothing: every byte a path of 32767
// UTF-16 units can take as UTF-8.
TEST(FileNames, LongestModulePathStillFitsAndALongerOneNamesNothing) {
    // One less than the capacity leaves room for the terminating null. With ".ini" the result is
    // four characters longer than the longest path, so FileNameText must hold more than a module
    // path does.
    const std::string longest(Platform::ModulePathCapacity - 1, 'a');
    EXPECT_EQ(Replaced(longest, "ini"), longest + ".ini");
    EXPECT_EQ(Replaced(longest + "\\HeliCrew", "ini"), "") << "empty, not the storage's earlier text";
}

} // namespace
