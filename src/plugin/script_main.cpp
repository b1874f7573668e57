#include "plugin/script_main.h"

#include "config/settings.h"
#include "crew/tick.h"
#include "host/script_hook.h"

void* PluginModule = nullptr;

void ScriptMain() {
    LoadSettings(PluginModule);
    for (;;) {
        OnTick();
        scriptWait(0);
    }
}
