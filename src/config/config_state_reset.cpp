#include "config/key_bindings.h"
#include "config/log_stream.h"
#include "config/missing_parts_log.h"
#include "config/settings.h"
#include "test_seams.h"

void ResetConfigState() {
    KeyBindings = KeyBindingsRecord{};
    // Closes the file, as the module's unload does.
    Log = LogStreamRecord{};
    ForgetPartsNotInThisGame();
    ForgetSettingsFile();
}
