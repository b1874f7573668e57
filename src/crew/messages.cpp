#include "crew/messages.h"

#include <cstdio>

#include "config/control_names.h"
#include "config/key_bindings.h"
#include "crew/crew_state.h"
#include "host/commands.h"
#include "platform/platform.h"

namespace {

constexpr std::uint64_t PromptPeriodMs = 10000;
constexpr std::int32_t HelpDurationMs = 5000;
constexpr const char* SingleLineLabel = "STRING";
// The host's label for a help text made of several pieces shown one after another.
constexpr const char* MultiLineLabel = "jamyfafi";

// One formatted prompt line. The caller keeps it until the help text that shows it has ended,
// since the host reads the text only then.
struct PromptLine {
    char text[256];
};

// The prompt line of a control, with the name of its current value.
PromptLine FormatPromptLine(const BindingRow& row) {
    PromptLine line{};
    std::snprintf(line.text, sizeof line.text, "~%s~ to %s", ControlName(KeyBindings.*row.field).text,
                  row.promptAction);
    return line;
}

void ShowCommandPrompt() {
    const PromptLine land = FormatPromptLine(BindingRowOf(&KeyBindingsRecord::landControl));
    const PromptLine remove = FormatPromptLine(BindingRowOf(&KeyBindingsRecord::deleteControl));
    if (ActiveHeli.weaponList.size() > 1) {
        const PromptLine change = FormatPromptLine(BindingRowOf(&KeyBindingsRecord::weaponChangeControl));
        const char* const pieces[] = {land.text, remove.text, change.text};
        ShowHelp(MultiLineLabel, pieces, 3);
    } else {
        const char* const pieces[] = {land.text, remove.text};
        ShowHelp(MultiLineLabel, pieces, 2);
    }
}

void ShowRappelPrompt() {
    const PromptLine rappel = FormatPromptLine(BindingRowOf(&KeyBindingsRecord::rappelControl));
    const char* const pieces[] = {rappel.text};
    ShowHelp(SingleLineLabel, pieces, 1);
}

} // namespace

void ShowNotification(const char* text) {
    BEGIN_TEXT_COMMAND_THEFEED_POST(SingleLineLabel);
    ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY(text);
    // Taken down only once the new one is composed, so that the feed never flickers empty.
    if (MessageState.notificationId != 0) {
        THEFEED_REMOVE_ITEM(MessageState.notificationId);
    }
    MessageState.notificationId = END_TEXT_COMMAND_THEFEED_POST_TICKER(false, true);
}

void ShowHelp(const char* label, const char* const* pieces, std::size_t pieceCount) {
    BEGIN_TEXT_COMMAND_DISPLAY_HELP(label);
    for (std::size_t i = 0; i < pieceCount; ++i) {
        ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME(pieces[i]);
    }
    END_TEXT_COMMAND_DISPLAY_HELP(0, false, false, HelpDurationMs);
}

void ShowPeriodicHelp(Vehicle vehicle) {
    if (Platform::TickCount() <= MessageState.lastPromptTick + PromptPeriodMs) {
        return;
    }
    // The period restarts whether or not anything is shown, so that a player who climbs into
    // a helicopter sees the reminder within one period rather than at once.
    MessageState.lastPromptTick = Platform::TickCount();
    if (ActiveHeli.helicopter != 0) {
        ShowCommandPrompt();
    } else if (IsHelicopter(vehicle)) {
        ShowRappelPrompt();
    }
}
