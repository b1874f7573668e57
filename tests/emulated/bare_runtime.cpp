// The runtime of the emulated machine's image: the routines the compiler may call, output on the
// debug port of the emulator (0xE9, which it copies to its own output), the report of a
// processor exception, and the end of the run by the emulator's shutdown port (0x8900).
#include "bare_runtime.h"

#include <cstring>

namespace {

void WriteByte(char byte) {
    asm volatile("outb %0, $0xE9" : : "a"(byte));
}

[[noreturn]] void EndRun(bool passed) {
    BareRuntime::Print(passed ? "emulated run: passed\n" : "emulated run: failed\n");
    for (const char* word = "Shutdown"; *word != '\0'; ++word) {
        asm volatile("outb %0, %1" : : "a"(*word), "Nd"(static_cast<std::uint16_t>(0x8900)));
    }
    for (;;) {
        asm volatile("hlt");
    }
}

} // namespace

namespace BareRuntime {

void Print(const char* text) {
    for (; *text != '\0'; ++text) {
        WriteByte(*text);
    }
}

void PrintNumber(std::uint64_t value) {
    char digits[21];
    char* p = digits + sizeof digits;
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    Print(p);
}

} // namespace BareRuntime

extern "C" {

void PowerOff(int failures) {
    EndRun(failures == 0);
}

// The vector, the faulting address for a page fault, and the frame's first words (the error code
// where the vector has one, then the instruction's address).
void Fault(unsigned vector, const std::uint64_t* frame) {
    std::uint64_t address = 0;
    asm volatile("mov %%cr2, %0" : "=r"(address));
    BareRuntime::Print("processor exception ");
    BareRuntime::PrintNumber(vector);
    BareRuntime::Print(vector == 14 ? ", page fault at " : ", ");
    BareRuntime::PrintNumber(vector == 14 ? address : 0);
    BareRuntime::Print(", frame ");
    BareRuntime::PrintNumber(frame[0]);
    BareRuntime::Print(" ");
    BareRuntime::PrintNumber(frame[1]);
    BareRuntime::Print("\n");
    EndRun(false);
}

// What the compiler may call for copies and loops that fill or compare memory.
void* memset(void* destination, int value, std::size_t size) noexcept {
    auto* d = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < size; ++i) {
        d[i] = static_cast<unsigned char>(value);
    }
    return destination;
}

void* memcpy(void* destination, const void* source, std::size_t size) noexcept {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < size; ++i) {
        d[i] = s[i];
    }
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) noexcept {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    if (d < s) {
        return memcpy(destination, source, size);
    }
    for (std::size_t i = size; i > 0; --i) {
        d[i - 1] = s[i - 1];
    }
    return destination;
}

int memcmp(const void* a, const void* b, std::size_t size) noexcept {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < size; ++i) {
        if (x[i] != y[i]) {
            return x[i] < y[i] ? -1 : 1;
        }
    }
    return 0;
}

std::size_t strlen(const char* text) noexcept {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

} // extern "C"
