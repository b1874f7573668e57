#include "plugin/dll_main.h"

#include "host/script_hook.h"
#include "plugin/script_main.h"

extern "C" int DllMain(void* module, std::uint32_t reason, void* /*reserved*/) {
    if (reason == ProcessAttach) {
        PluginModule = module;
        scriptRegister(module, ScriptMain);
    } else if (reason == ProcessDetach) {
        scriptUnregister(module);
    }
    return 1;
}
