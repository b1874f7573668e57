#include "config/settings.h"

#include "config/key_bindings.h"

KeyBindingSet KeyBindings;

void LoadSettings(void* /*module*/) {}
