#include "crew/messages.h"

void ShowNotification(const char* /*text*/) {}
void ShowHelp(const char* /*label*/, const char* const* /*pieces*/, std::size_t /*pieceCount*/) {}
void ShowPeriodicHelp(Vehicle /*vehicle*/) {}
