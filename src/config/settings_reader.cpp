#include "config/settings_reader.h"

#include "platform/platform.h"

namespace {

// The file is opened in binary mode, so that it reads the same on every platform the tests run
// on; the text ends where the Windows text mode ends a file, at its end or at a Ctrl-Z byte.
constexpr int TextEndByte = 0x1A;

constexpr std::int32_t LargestBinding = INT32_MAX;
constexpr std::uint64_t LargestNegativeMagnitude = 2147483648u;

// One integer as the file spells it, before it is fitted into a binding. The magnitude stops
// growing once it is past every 32-bit value, so any number of digits is safe.
struct DecimalField {
    bool negative;
    bool anyDigit;
    std::uint64_t magnitude;
};

bool IsSpace(int byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

// The next byte of the text, or EOF once it has ended.
int NextByte(SettingsStream& settings) {
    if (settings.ended) {
        return EOF;
    }
    const int byte = std::fgetc(settings.file);
    if (byte == EOF || byte == TextEndByte) {
        settings.ended = true;
        return EOF;
    }
    return byte;
}

// The first byte that is not white space, or EOF.
int SkipSpace(SettingsStream& settings) {
    int byte = NextByte(settings);
    while (IsSpace(byte)) {
        byte = NextByte(settings);
    }
    return byte;
}

// Takes an optional sign and every digit after it, starting at byte; the byte that ends the
// field goes back to the file, where the next read begins.
DecimalField ReadDecimalField(SettingsStream& settings, int byte) {
    DecimalField field{};
    if (byte == '+' || byte == '-') {
        field.negative = byte == '-';
        byte = NextByte(settings);
    }
    while (IsDigit(byte)) {
        field.anyDigit = true;
        if (field.magnitude <= LargestNegativeMagnitude) {
            field.magnitude = field.magnitude * 10 + static_cast<std::uint64_t>(byte - '0');
        }
        byte = NextByte(settings);
    }
    if (byte != EOF) {
        std::ungetc(byte, settings.file);
    }
    return field;
}

// No digit gives 0, a value past the 32-bit range its nearest limit; both fail the stream.
void StoreField(const DecimalField& field, SettingsStream& settings, std::int32_t& binding) {
    const std::uint64_t limit = field.negative ? LargestNegativeMagnitude : std::uint64_t{LargestBinding};
    if (!field.anyDigit) {
        binding = 0;
        settings.failed = true;
    } else if (field.magnitude > limit) {
        binding = field.negative ? INT32_MIN : LargestBinding;
        settings.failed = true;
    } else {
        const std::int64_t magnitude = static_cast<std::int64_t>(field.magnitude);
        binding = static_cast<std::int32_t>(field.negative ? -magnitude : magnitude);
    }
}

} // namespace

SettingsStream OpenSettings(const char* path) {
    SettingsStream settings{};
    if (path[0] != '\0') {
        settings.file = Platform::OpenFile(path, Platform::FileAccess::Read);
    }
    settings.failed = settings.file == nullptr;
    return settings;
}

void CloseSettings(SettingsStream& settings) {
    if (settings.file != nullptr) {
        std::fclose(settings.file);
    }
    settings.file = nullptr;
}

// A short or broken file thus keeps the values of an earlier start for every binding after the
// fault. (A stream that ends right after a number's digits fails at the next read in the same
// way.)
void ReadBinding(SettingsStream& settings, std::int32_t& binding) {
    if (settings.failed) {
        return;
    }
    const int first = SkipSpace(settings);
    if (first == EOF) {
        settings.failed = true;
        return;
    }
    StoreField(ReadDecimalField(settings, first), settings, binding);
}
