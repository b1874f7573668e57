#include "plugin_imports.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "windows_api.h"

namespace {

// The parts of a PE32+ image this walk reads.
constexpr std::size_t DosNewHeaderOffset = 0x3C;       // e_lfanew
constexpr std::size_t OptionalHeaderOffset = 4 + 20;   // after the signature and the file header
constexpr std::size_t ImportDirectoryOffset = 112 + 8; // data directory 1 of the 64-bit optional header
constexpr std::uint16_t OptionalHeaderMagic64 = 0x20B;
constexpr std::uint64_t ImportByOrdinal = 1ull << 63;

struct ImportDescriptor {    // IMAGE_IMPORT_DESCRIPTOR
    std::uint32_t nameTable; // OriginalFirstThunk
    std::uint32_t timeDateStamp;
    std::uint32_t forwarderChain;
    std::uint32_t dllName;
    std::uint32_t addressTable; // FirstThunk
};

template <typename T>
T At(const std::uint8_t* image, std::size_t offset) {
    T value;
    std::memcpy(&value, image + offset, sizeof value);
    return value;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

ImportRedirect* RedirectFor(const char* importName, ImportRedirect* redirects, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(redirects[i].name, importName) == 0) {
            return &redirects[i];
        }
    }
    return nullptr;
}

void Redirect(std::uint8_t* entry, ImportedRoutine routine) {
    std::uint32_t old = 0;
    VirtualProtect(entry, sizeof(void*), WinPageReadWrite, &old);
    std::memcpy(entry, &routine, sizeof routine);
    VirtualProtect(entry, sizeof(void*), old, &old);
}

// The names of one DLL's imports, walked beside its address table.
std::size_t RedirectEntriesOf(std::uint8_t* image, const ImportDescriptor& dll, ImportRedirect* redirects,
                              std::size_t count) {
    std::size_t redirected = 0;
    const std::uint32_t names = dll.nameTable != 0 ? dll.nameTable : dll.addressTable;
    for (std::size_t i = 0;; ++i) {
        const auto thunk = At<std::uint64_t>(image, names + 8 * i);
        if (thunk == 0) {
            return redirected;
        }
        if ((thunk & ImportByOrdinal) != 0) {
            continue;
        }
        // IMAGE_IMPORT_BY_NAME: a 16-bit hint, then the name.
        const char* name = reinterpret_cast<const char*>(image + static_cast<std::uint32_t>(thunk) + 2);
        if (ImportRedirect* redirect = RedirectFor(name, redirects, count)) {
            Redirect(image + dll.addressTable + 8 * i, redirect->routine);
            redirect->redirected = true;
            ++redirected;
        }
    }
}

} // namespace

std::size_t RedirectPluginImports(void* plugin, const char* dllName, ImportRedirect* redirects,
                                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        redirects[i].redirected = false;
    }
    auto* const image = static_cast<std::uint8_t*>(plugin);
    if (image == nullptr) {
        return 0;
    }
    const auto ntHeaders = At<std::uint32_t>(image, DosNewHeaderOffset);
    if (At<std::uint16_t>(image, ntHeaders + OptionalHeaderOffset) != OptionalHeaderMagic64) {
        return 0;
    }
    const auto imports = At<std::uint32_t>(image, ntHeaders + OptionalHeaderOffset + ImportDirectoryOffset);
    std::size_t redirected = 0;
    for (std::size_t i = 0; imports != 0; ++i) {
        const auto dll = At<ImportDescriptor>(image, imports + sizeof(ImportDescriptor) * i);
        if (dll.addressTable == 0) {
            break;
        }
        if (SameNameIgnoringCase(reinterpret_cast<const char*>(image + dll.dllName), dllName)) {
            redirected += RedirectEntriesOf(image, dll, redirects, count);
        }
    }
    return redirected;
}
