#include <gtest/gtest.h>

#include <string>

#include "config/file_names.h"

namespace {

TEST(FileNames, ExtensionIsReplacedInTheLastElementOnly) {
    struct Case {
        const char* path;
        const char* settingsPath; // ReplaceExtension(path, "ini")
        const char* logName;      // ReplaceExtension(LastElement(path), "log")
    };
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
        EXPECT_STREQ(ReplaceExtension(c.path, "ini").text, c.settingsPath);
        EXPECT_STREQ(ReplaceExtension(LastElement(c.path), "log").text, c.logName);
    }
}

TEST(FileNames, LongestModulePathStillFitsAndALongerOneNamesNothing) {
    const std::string longest(ModulePathCapacity - 1, 'a');
    EXPECT_EQ(ReplaceExtension(longest, "ini").text, longest + ".ini");
    const std::string tooLong(ModulePathCapacity, 'a');
    EXPECT_STREQ(ReplaceExtension(tooLong, "ini").text, "");
}

} // namespace
