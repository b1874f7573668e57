#include "host/script_hook.h"

extern "C" {
void scriptRegister(void*, void (*)()) {}
void scriptUnregister(void*) {}
void scriptWait(std::uint32_t) {}
void nativeInit(std::uint64_t) {}
void nativePush64(std::uint64_t) {}
std::uint64_t* nativeCall() {
    static std::uint64_t result[4];
    return result;
}
}
