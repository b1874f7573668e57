#include "plugin/script_main.h"

#include "config/settings.h"
#include "crew/missing_parts.h"
#include "crew/tick.h"
#include "host/script_hook.h"
#include "platform/platform.h"

void* PluginModule = nullptr;

void ScriptMain() {
    // Before the first tick reads host memory; removed by the DLL entry at unload.
    Platform::InstallFaultGuard();
    LoadSettings(PluginModule);
    StartGameSupport();
    for (;;) {
        OnTick();
        scriptWait(0);
    }
}
