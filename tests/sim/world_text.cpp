// Text on screen: text commands composed from a label and pieces, the feed's notifications
// (posted and removed) and the help texts. A piece added outside a command, or a command begun
// inside another, is host misuse.
#include <string>
#include <vector>

#include "world.h"
#include "world_command_words.h"
#include "world_internal.h"

namespace SimWorld {
namespace {

std::string Joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        text += piece;
    }
    return text;
}

// A command still open is recorded as an error, yet the new one replaces it all the same, so the
// unfinished command's label and pieces are lost. isHelp is kept so that the end commands can
// refuse a text begun for the other kind.
void BeginText(const std::uint64_t* args, bool isHelp, const char* command) {
    if (World.text.open) {
        World.errors.push_back(std::string(command) + " while another text command is being composed");
    }
    World.text = SimTextCommand{true, isHelp, Text(args, 0), {}};
}

void AddTextPiece(const std::uint64_t* args, const char* command) {
    if (!World.text.open) {
        World.errors.push_back(std::string(command) + " outside a text command");
        return;
    }
    World.text.pieces.emplace_back(Text(args, 0));
}

} // namespace

void BeginTextCommandThefeedPost(Args args, Result) {
    BeginText(args, false, "BEGIN_TEXT_COMMAND_THEFEED_POST");
}

void AddTextComponentSubstringKeyboardDisplay(Args args, Result) {
    AddTextPiece(args, "ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY");
}

void AddTextComponentSubstringPlayerName(Args args, Result) {
    AddTextPiece(args, "ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME");
}

void ThefeedRemoveItem(Args args, Result) {
    const std::int32_t id = Int(args, 0);
    // Removal only marks the item: WorldFeedTexts still lists it, while WorldStandingNotification
    // passes over it. An unknown id, or a second removal of the same item, changes and logs
    // nothing.
    for (SimFeedItem& item : World.feed) {
        if (item.id == id && !item.removed) {
            item.removed = true;
            WorldLog("feed: removes \"" + item.text + "\"");
        }
    }
}

void EndTextCommandThefeedPostTicker(Args, Result result) {
    // A refused end returns before ReturnInt, so no id is answered, and a help text that was open
    // stays open.
    if (!World.text.open || World.text.isHelp) {
        World.errors.push_back("END_TEXT_COMMAND_THEFEED_POST_TICKER without a feed post being composed");
        return;
    }
    // Built before the reset below, which clears the label and pieces it is made from. The id is
    // taken before the counter moves on: with nextFeedId at 5, this item gets 5 and the next one
    // 6.
    const SimFeedItem item{World.nextFeedId++, World.text.label, Joined(World.text.pieces), false,
                           World.timeMs};
    World.text = SimTextCommand{};
    World.feed.push_back(item);
    WorldLog("feed: " + item.text);
    ReturnInt(result, item.id);
}

void BeginTextCommandDisplayHelp(Args args, Result) {
    BeginText(args, true, "BEGIN_TEXT_COMMAND_DISPLAY_HELP");
}

void EndTextCommandDisplayHelp(Args args, Result) {
    if (!World.text.open || !World.text.isHelp) {
        World.errors.push_back("END_TEXT_COMMAND_DISPLAY_HELP without a help text being composed");
        return;
    }
    // Unlike a feed item, a help text keeps its pieces apart; they are joined only for the log
    // line.
    const SimHelpText help{World.text.label, World.text.pieces, Int(args, 3), World.timeMs};
    World.text = SimTextCommand{};
    World.help.push_back(help);
    WorldLog("help: " + Joined(help.pieces));
}

} // namespace SimWorld

// Searches from the newest item back: of items 1, 2 and 3 with 3 removed, it gives 2. The pointer
// refers to the item inside World.feed, not to a copy, and is null when no item stands.
const SimFeedItem* WorldStandingNotification() {
    for (auto it = World.feed.rbegin(); it != World.feed.rend(); ++it) {
        if (!it->removed) {
            return &*it;
        }
    }
    return nullptr;
}

std::vector<std::string> WorldFeedTexts() {
    std::vector<std::string> texts;
    for (const SimFeedItem& item : World.feed) {
        texts.push_back(item.text);
    }
    return texts;
}
