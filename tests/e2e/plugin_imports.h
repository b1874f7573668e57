// The loaded plugin's import table, parsed by hand: entries of it pointed at routines of this
// host's, so that a scenario watches what the plugin asks of the system from outside.
#pragma once

#include <cstddef>

// An import-table entry holds a routine's address whatever its type.
using ImportedRoutine = void (*)();

struct ImportRedirect {
    const char* name;        // the imported routine's name, as the import table spells it
    ImportedRoutine routine; // what the entry is pointed at
    bool redirected;         // the last RedirectPluginImports found and redirected the entry
};

// Points each entry that the plugin imports by one of the names from the DLL (its name in any
// case) at the redirect's routine. Answers how many entries it redirected. Call it again after
// every load of the plugin.
std::size_t RedirectPluginImports(void* plugin, const char* dll, ImportRedirect* redirects,
                                  std::size_t count);

template <std::size_t Count>
std::size_t RedirectPluginImports(void* plugin, const char* dll, ImportRedirect (&redirects)[Count]) {
    return RedirectPluginImports(plugin, dll, redirects, Count);
}
