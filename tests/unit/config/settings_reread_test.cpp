// The settings file read again while the game runs: looked at once a second, without a byte of
// it read while it stays as it was; read again, and logged, when its time or size changed; a
// file that went or cannot be opened leaves the controls as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/key_bindings.h"
#include "config/settings.h"
#include "settings_start.h"

namespace {

constexpr std::uint64_t StartTick = 7'000'000;

class SettingsReadAgain : public SettingsStart {
  protected:
    void SetUp() override {
        SettingsStart::SetUp();
        SimPlatform::SetTickCount(StartTick);
        WriteSettings("rappel = 22\r\nweapon change = 23\r\nland = 24\r\ndelete = 25\r\n");
        LoadSettings(nullptr);
        startLog = Log();
    }

    fs::path Settings() const { return game / "HeliCrew.ini"; }
    // What the log holds past what it held at `mark`.
    std::string LogSince(const std::string& mark) const { return Log().substr(mark.size()); }
    std::string SettingsLine(const char* what) const {
        return "settings " + Utf8(Settings()) + ": " + what + "\r\n";
    }

    std::string startLog;
};

const ControlTexts& Started = Controls22To25;

TEST_F(SettingsReadAgain, AnUnchangedFileIsLookedAtOnceASecondAndNeverOpenedAgain) {
    ASSERT_EQ(SimPlatform::ReadOpenCount(), 1u) << "the start reads the file";
    const std::size_t looksAtStart = SimPlatform::FileLookCount();
    struct Step {
        std::uint64_t advanceMs;
        std::size_t looks; // since the start
    } const steps[] = {{999, 0}, {1, 1}, {500, 1}, {499, 1}, {1, 2}, {3000, 3}, {0, 3}, {1000, 4}};
    for (const Step& step : steps) {
        SimPlatform::AdvanceTickCount(step.advanceMs);
        SCOPED_TRACE(SimPlatform::FileLookCount());
        EXPECT_FALSE(ReadSettingsAgainIfChanged());
        EXPECT_EQ(SimPlatform::FileLookCount() - looksAtStart, step.looks);
    }
    EXPECT_EQ(SimPlatform::ReadOpenCount(), 1u) << "not a byte of an unchanged file is read";
    EXPECT_EQ(Log(), startLog);
    EXPECT_EQ(CurrentBindings(), ValuesOf(Started));
}

// One step after another, a second apart unless a step says otherwise: what the player does to
// the file, what the look then answers, logs and leaves in the controls.
TEST_F(SettingsReadAgain, EachChangeIsReadAgainAndLoggedAndAFileThatWentLeavesTheControls) {
    const auto timeOf = [this] { return fs::last_write_time(Settings()); };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::uint64_t advanceMs;
        bool readAgain;
        bool opened;
        std::string appended;
        ControlTexts controls;
    };
    // The controls and lines of a file that gives rappel by name and delete by a number no
    // control has.
    const ControlTexts byName = {"37 INPUT_SELECT_WEAPON", "52 INPUT_CONTEXT_SECONDARY", "51 INPUT_CONTEXT",
                                 "400 b~ERROR~w"};
    const std::string byNameLines = SettingsLine("read again") + ControlLines(byName) +
                                    "weapon change: the settings do not name it, so it is 52 "
                                    "INPUT_CONTEXT_SECONDARY\r\n"
                                    "land: the settings do not name it, so it is 51 INPUT_CONTEXT\r\n"
                                    "delete 400: no control of the game has that number\r\n";
    const ControlTexts& numbers = Controls1To4;
    const ControlTexts shared = {"22 INPUT_JUMP", "23 INPUT_ENTER", "22 INPUT_JUMP", "25 INPUT_AIM"};
    const std::vector<Step> steps = {
        {"rewritten, two controls left out",
         [this] { WriteSettings("rappel = INPUT_SELECT_WEAPON\r\ndelete = 400\r\n"); }, 1000, true, true,
         byNameLines, byName},
        {"the same bytes saved again: only the time changed",
         [&] {
             const auto before = timeOf();
             WriteSettings("rappel = INPUT_SELECT_WEAPON\r\ndelete = 400\r\n");
             fs::last_write_time(Settings(), before + std::chrono::seconds(2));
         },
         1000, true, true, byNameLines, byName},
        {"only the size changed: the time put back",
         [&] {
             const auto before = timeOf();
             WriteSettings("22 23 24 25");
             fs::last_write_time(Settings(), before);
         },
         1000, true, true, SettingsLine("read again") + ControlLines(Started), Started},
        {"changed less than a second after the last look: not yet", [this] { WriteSettings("1 2 3 4 5"); },
         999, false, false, "", Started},
        {"the second is over", [] {}, 1, true, true, SettingsLine("read again") + ControlLines(numbers),
         numbers},
        {"removed: the controls stay", [this] { fs::remove(Settings()); }, 1000, false, false,
         SettingsLine("not found"), numbers},
        {"still gone", [] {}, 5000, false, false, "", numbers},
        {"a folder in its place: it cannot be opened, the controls stay",
         [this] { fs::create_directory(Settings()); }, 1000, false, true, SettingsLine("cannot be opened"),
         numbers},
        {"still a folder: tried again, not logged again", [] {}, 1000, false, true, "", numbers},
        {"a file again, two controls on one number",
         [this] {
             fs::remove(Settings());
             WriteSettings("[HeliCrew]\r\nrappel = 22\r\nweapon change = 23\r\nland = 22\r\ndelete = 25\r\n");
         },
         1000, true, true,
         SettingsLine("read again") + ControlLines(shared) +
             "rappel and land share one control: 22 INPUT_JUMP\r\n",
         shared},
        {"unchanged after it", [] {}, 1000, false, false, "", shared},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const std::string before = Log();
        const std::size_t opensBefore = SimPlatform::ReadOpenCount();
        SimPlatform::AdvanceTickCount(step.advanceMs);
        EXPECT_EQ(ReadSettingsAgainIfChanged(), step.readAgain);
        EXPECT_EQ(SimPlatform::ReadOpenCount() - opensBefore, step.opened ? 1u : 0u);
        EXPECT_EQ(LogSince(before), step.appended);
        EXPECT_EQ(CurrentBindings(), ValuesOf(step.controls));
    }
}

// The reason lines of a start that read no file.
std::string NotReadLines() {
    std::string lines;
    for (std::size_t control = 0; control < BindingCount; ++control) {
        lines += Label(control) + ": the settings file was not read, so it is " + Defaults[control] + "\r\n";
    }
    return lines;
}

// A start that found no file, or one it could not open, reads the file that then appears; one
// it could not open is tried again at each look, and not logged again.
TEST_F(SettingsReadAgain, AFileThatAStartCouldNotReadIsReadOnceItIsThere) {
    struct Case {
        const char* what;
        bool folder; // a folder where the file should be, else nothing
        std::size_t opensWhileAbsent;
        const char* state;
    } const cases[] = {{"nothing there", false, 0, "not found"},
                       {"a folder there", true, 1, "cannot be opened"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Settings());
        if (c.folder) {
            fs::create_directory(Settings());
        }
        ResetConfigState();
        LoadSettings(nullptr);
        const std::string started = Log();
        EXPECT_EQ(started.substr(started.find("\r\nsettings ") + 2), SettingsLine(c.state) + NotReadLines());
        std::size_t opens = SimPlatform::ReadOpenCount();
        SimPlatform::AdvanceTickCount(1000);
        EXPECT_FALSE(ReadSettingsAgainIfChanged());
        EXPECT_EQ(SimPlatform::ReadOpenCount() - opens, c.opensWhileAbsent);
        EXPECT_EQ(Log(), started);

        fs::remove_all(Settings());
        WriteSettings("land = 24");
        opens = SimPlatform::ReadOpenCount();
        SimPlatform::AdvanceTickCount(1000);
        EXPECT_TRUE(ReadSettingsAgainIfChanged());
        EXPECT_EQ(SimPlatform::ReadOpenCount() - opens, 1u);
        EXPECT_EQ(LogSince(started),
                  SettingsLine("read again") +
                      ControlLines({"73 INPUT_VEH_DUCK", "52 INPUT_CONTEXT_SECONDARY", "24 INPUT_ATTACK"}) +
                      "rappel: the settings do not name it, so it is 73 INPUT_VEH_DUCK\r\n"
                      "weapon change: the settings do not name it, so it is 52 "
                      "INPUT_CONTEXT_SECONDARY\r\n"
                      "delete: the settings do not name it, so it is 47 INPUT_DETONATE\r\n");
    }
}

// Without a module path there is no file to look at, and a tick does nothing here.
TEST_F(SettingsReadAgain, WithoutASettingsPathNothingIsLookedAt) {
    SimPlatform::SetModulePath("");
    ResetConfigState();
    LoadSettings(nullptr);
    const std::size_t looks = SimPlatform::FileLookCount();
    SimPlatform::AdvanceTickCount(5000);
    EXPECT_FALSE(ReadSettingsAgainIfChanged());
    EXPECT_EQ(SimPlatform::FileLookCount(), looks);
}

} // namespace
