#include "narration.h"

#include <cstdio>

#include "game_session.h"
#include "game_settings.h"
#include "log_file.h"
#include "world.h"

namespace {

struct NarrationState {
    bool on = false;
    std::size_t told = 0; // World.log entries printed so far
};

NarrationState Narration;

// Help texts carry the host's tokens: ~NAME~ for a control, ~n~ for a line break.
std::string ReadableHelp(const std::string& pieces) {
    std::string text;
    bool inToken = false;
    std::string token;
    for (const char c : pieces) {
        if (c != '~') {
            (inToken ? token : text) += c;
            continue;
        }
        // Each tilde opens or closes a token: "Hold ~INPUT_A~~n~Go" becomes "Hold [INPUT_A] | Go".
        // A token that is never closed is left out of the result.
        if (inToken) {
            text += token == "n" ? " | " : "[" + token + "]";
            token.clear();
        }
        inToken = !inToken;
    }
    // Breaks at the very end would leave a dangling separator; the loop removes several in a row.
    while (text.size() >= 3 && text.compare(text.size() - 3, 3, " | ") == 0) {
        text.resize(text.size() - 3);
    }
    return text;
}

// The log entry as the story tells it, or an empty text for one the story leaves out.
std::string Told(const std::string& entry) {
    const std::string feed = "feed: ";
    const std::string help = "help: ";
    // Must precede the general feed test, which matches these entries too and would print them as
    // notifications.
    if (entry.rfind(feed + "removes ", 0) == 0) {
        return "";
    }
    if (entry.rfind(feed, 0) == 0) {
        return "ON SCREEN  notification: " + entry.substr(feed.size());
    }
    if (entry.rfind(help, 0) == 0) {
        return "ON SCREEN  help: " + ReadableHelp(entry.substr(help.size()));
    }
    return entry;
}

} // namespace

void StartNarration(bool on) {
    Narration.on = on;
    Narration.told = World.log.size();
}

bool IsNarrating() {
    return Narration.on;
}

void NarrateOpening() {
    if (!Narration.on) {
        return;
    }
    std::printf("HeliCrew demo: the real HeliCrew.asi in a stand-in game under Wine.\n"
                "The player hovers an armed helicopter low and slowly and releases the rappel control:\n"
                "everyone goes down on ropes, and an AI pilot keeps the helicopter over the player,\n"
                "who then commands it. Later the player rides as a passenger of a helicopter with its\n"
                "own pilot, who stays at the controls and follows the player. This game starts a rope\n"
                "0.7 s after its order: the plugin waits until it has, before anyone takes that seat.\n"
                "Times are game time; ON SCREEN lines are what the player reads.\n");
    std::printf("The settings beside the plugin are the HeliCrew.ini the release ships:");
    for (const GameBinding& binding : GameBindings) {
        std::printf("%s %s %d (%s)", &binding == GameBindings ? "" : ",", binding.role, binding.control,
                    binding.name);
    }
    std::printf(".\n\n");
    Narration.told = World.log.size();
}

void NarrateAside(const std::string& text) {
    if (Narration.on) {
        std::printf("           (%s)\n", text.c_str());
        std::fflush(stdout);
    }
}

void NarrateWorldEvents() {
    if (!Narration.on) {
        return;
    }
    // The cursor also passes entries that Told leaves out, so none is looked at twice. If the log
    // is shorter than the cursor, nothing is printed until it grows beyond it.
    for (; Narration.told < World.log.size(); ++Narration.told) {
        const SimLogEntry& entry = World.log[Narration.told];
        const std::string text = Told(entry.text);
        if (!text.empty()) {
            std::printf("%7.2f s  %s\n", static_cast<double>(entry.timeMs) / 1000.0, text.c_str());
        }
    }
    std::fflush(stdout);
}

void NarrateHeliCrewLog() {
    if (!Narration.on) {
        return;
    }
    std::printf("\n");
    // The folder and the file name are joined as they are, so CurrentFolder has to end with a
    // separator.
    PrintHeliCrewLog("HeliCrew.log, as the plugin wrote it in the current directory",
                     ReadWholeFile(CurrentFolder() + "HeliCrew.log"));
}
