#include "plugin/dll_main.h"

#include "host/script_hook.h"
#include "platform/platform.h"
#include "plugin/script_main.h"

extern "C" int DllMain(void* module, std::uint32_t reason, void* /*reserved*/) {
    if (reason == ProcessAttach) {
        PluginModule = module;
        scriptRegister(module, ScriptMain);
    } else if (reason == ProcessDetach) {
        scriptUnregister(module);
        // The guard's handler lives in this module's code, which is about to go.
        Platform::RemoveFaultGuard();
    }
    return 1;
}
