/*
 * Takes all access away from one 4096-byte page inside the linked filler, through VirtualProtect.
 */
#include "host_filler.h"

#include "windows_api.h"

bool ProtectFillerPage() {
    std::uint32_t old = 0;
    return VirtualProtect(const_cast<std::uint8_t*>(HostFillerNoAccessPage), 4096, WinPageNoAccess, &old) !=
           0;
}
