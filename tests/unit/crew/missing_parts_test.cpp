// A game whose code has changed since the plugin was made: what the plugin cannot find in it goes
// into the log once, and the first rappel the game then refuses tells the player once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/key_bindings.h"
#include "config/settings.h"
#include "crew/crew_state.h"
#include "crew/missing_parts.h"
#include "crew_scenario.h"
#include "host_image.h"
#include "sim_platform.h"
#include "test_files.h"
#include "test_seams.h"

namespace {

constexpr char Notice[] = "HeliCrew does not support this game version (see HeliCrew.log)";
const std::string PermissionLine = "not found in this game: rappel permission; only helicopters that allow "
                                   "rappelling by themselves can be used";
const std::string LookupLine =
    "not found in this game: entity lookup; only helicopters that allow rappelling "
    "by themselves can be used, and helicopter weapons cannot be changed";
const std::string TableLine =
    "not found in this game: weapon-info table; cannons cannot be told from rockets: "
    "every helicopter weapon is announced and fired as rockets";
const std::string ListLine = "not found in this game: weapon list; helicopter weapons cannot be changed";

// The crew's scenes with a log open, as the script's start leaves it, in a folder of its own.
class GameSupport : public CrewScenario {
  protected:
    void SetUp() override {
        CrewScenario::SetUp();
        folder.Enter();
    }
    void TearDown() override {
        ResetConfigState();
        CrewScenario::TearDown();
    }

    // A fresh scene, then what the script's start does: the settings and the log, the notice
    // made possible again.
    void StartScript() {
        ResetScene();
        SimPlatform::SetModulePath(Utf8(folder.Path() / "HeliCrew.asi"));
        ResetConfigState();
        LoadSettings(nullptr);
        StartGameSupport();
        KeyBindings = TestBindings;
        startLines = Log();
    }

    std::string Log() const { return ReadWholeFile(folder.Path() / "HeliCrew.log").value_or(""); }

    // The log's lines after the start's, without their CR LF.
    std::vector<std::string> LinesSinceStart() const {
        std::vector<std::string> lines;
        const std::string log = Log();
        for (std::size_t at = startLines.size(), end = log.find("\r\n", at); end != std::string::npos;
             at = end + 2, end = log.find("\r\n", at)) {
            lines.push_back(log.substr(at, end - at));
        }
        return lines;
    }

    ScratchFolder folder{"helicrew-game-support-"};
    std::string startLines;
};

enum class Image {
    Whole,
    WithoutPermissionAndWhatFollows, // cut where the rappel permission pattern starts
    WithoutAnyPattern,               // cut where the resolver starts
    ResolverNotCode,                 // whole, but none of it may be executed
    WithoutWeaponInfoTable,          // cut where the weapon-info table pattern starts
};

void UseImage(Image image) {
    const auto cutAt = [](const std::uint8_t* pattern) {
        SimPlatform::SetHostImage(HostImageBegin, static_cast<std::uint32_t>(pattern - HostImageBegin));
    };
    switch (image) {
    case Image::Whole:
        break;
    case Image::WithoutPermissionAndWhatFollows:
        cutAt(HostImageRappelPermissionPattern);
        break;
    case Image::WithoutAnyPattern:
        cutAt(HostImageResolver);
        break;
    case Image::ResolverNotCode:
        SimPlatform::AddRegion(HostImageBegin, static_cast<std::size_t>(HostImageEnd - HostImageBegin), true,
                               false);
        break;
    case Image::WithoutWeaponInfoTable:
        cutAt(HostImageWeaponInfoTablePattern);
        break;
    }
}

// Two refused requests in a helicopter that does not allow rappelling by itself, then a
// deployment from an armed one that does, then one more refused request.
TEST_F(GameSupport, EachMissingPartIsLoggedOnceAndTheFirstRefusalItCausesTellsThePlayerOnce) {
    struct Case {
        const char* what;
        Image image;
        std::vector<std::string> linesAfterRefusals;
        std::vector<std::string> linesAtTheEnd;
        bool notice; // the refused requests show the notice, once
    } const cases[] = {
        {"every pattern found: no line, no notice", Image::Whole, {}, {}, false},
        {"the rappel permission, the weapon list and the table not found",
         Image::WithoutPermissionAndWhatFollows,
         {PermissionLine},
         {PermissionLine, TableLine, ListLine},
         true},
        {"no pattern found: the permission line first, the lookup once the weapon list needs it",
         Image::WithoutAnyPattern,
         {PermissionLine},
         {PermissionLine, TableLine, LookupLine},
         true},
        {"the resolver found is no code: one lookup line for both readers",
         Image::ResolverNotCode,
         {LookupLine},
         {LookupLine},
         true},
        {"only the weapon-info table not found: the permission works, no notice",
         Image::WithoutWeaponInfoTable,
         {},
         {TableLine},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartScript();
        UseImage(c.image);
        const std::int32_t plain = HoverWithPlayer();
        RequestRappel();
        RequestRappel();
        EXPECT_EQ(ActiveHeli.helicopter, c.notice ? 0 : plain);
        EXPECT_EQ(LinesSinceStart(), c.linesAfterRefusals);
        EXPECT_EQ(WorldFeedTexts(), c.notice ? std::vector<std::string>{Notice} : std::vector<std::string>{})
            << "one notice, at the first refusal; nothing else on screen";

        ActiveHeli = ActiveHeliRecord{};
        const std::int32_t armed = HoverArmed({"heli_cannon", "heli_rockets"});
        WorldSetRappelPermission(armed, true);
        RequestRappel();
        EXPECT_EQ(ActiveHeli.helicopter, armed)
            << "a helicopter that allows rappelling by itself still serves";
        ActiveHeli = ActiveHeliRecord{};
        WorldSeatPed(player, plain, WorldDriverSeat);
        RequestRappel();
        EXPECT_EQ(LinesSinceStart(), c.linesAtTheEnd);
        EXPECT_EQ(WorldFeedTexts().size(), c.notice ? 1u : 0u);
    }
}

TEST_F(GameSupport, AHelicopterThatAllowsRappellingByItselfShowsNoNoticeAndTheNextStartTellsAgain) {
    StartScript();
    UseImage(Image::WithoutPermissionAndWhatFollows);
    const std::int32_t heli = HoverWithPlayer();
    WorldSetRappelPermission(heli, true);
    RequestRappel();
    EXPECT_EQ(ActiveHeli.helicopter, heli);
    EXPECT_EQ(LinesSinceStart(), std::vector<std::string>{PermissionLine});
    EXPECT_TRUE(WorldFeedTexts().empty()) << "the game allowed the rappel: nothing to tell";

    ActiveHeli = ActiveHeliRecord{};
    WorldSetRappelPermission(heli, false);
    WorldSeatPed(player, heli, WorldDriverSeat);
    RequestRappel();
    EXPECT_EQ(WorldFeedTexts(), std::vector<std::string>{Notice}) << "the first refusal of the start";
    StartGameSupport();
    RequestRappel();
    EXPECT_EQ(WorldFeedTexts(), (std::vector<std::string>{Notice, Notice})) << "a new start tells once more";
    RequestRappel();
    EXPECT_EQ(WorldFeedTexts().size(), 2u);
}

} // namespace
