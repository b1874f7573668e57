#include "config/settings_reader.h"

#include <cerrno>

#include "platform/platform.h"

namespace {

// The file is opened in binary mode, so that it reads the same on every platform the tests run
// on; the text ends where the Windows text mode ends a file, at its end or at a Ctrl-Z byte.
constexpr int TextEndByte = 0x1A;
// Windows editors offer to save text with it; it says only that the text is UTF-8.
constexpr unsigned char ByteOrderMark[] = {0xEF, 0xBB, 0xBF};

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
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

bool IsLineEnd(int byte) {
    return byte == '\n' || byte == '\r';
}

// False once the file has nothing more to give (a read error ends it like its end).
bool FillBlock(SettingsStream& settings) {
    settings.at = 0;
    settings.filled = std::fread(settings.block, 1, sizeof settings.block, settings.file);
    return settings.filled > 0;
}

// The next byte of the text, left in place for the next look; EOF once the text has ended.
int PeekByte(SettingsStream& settings) {
    if (settings.ended) {
        return EOF;
    }
    if (settings.at == settings.filled && !FillBlock(settings)) {
        settings.ended = true;
        return EOF;
    }
    const int byte = settings.block[settings.at];
    if (byte == TextEndByte) {
        settings.ended = true;
        return EOF;
    }
    return byte;
}

void TakeByte(SettingsStream& settings) {
    ++settings.at;
}

// The first byte that is not white space, left in place, or EOF. The white space left in the
// block is passed in one tight loop: a file may hold megabytes of it.
int SkipSpace(SettingsStream& settings) {
    int byte = PeekByte(settings);
    while (IsSpace(byte)) {
        do {
            TakeByte(settings);
        } while (settings.at < settings.filled && IsSpace(settings.block[settings.at]));
        byte = PeekByte(settings);
    }
    return byte;
}

void Quote(BindingRead& read, int byte) {
    if (read.quoteLength < QuoteCapacity) {
        read.quote[read.quoteLength++] = static_cast<unsigned char>(byte);
    } else {
        read.quoteCut = true;
    }
}

// Takes an optional sign and every digit after it, quoting them; the byte that ends the field
// stays where the next read begins.
DecimalField ReadDecimalField(SettingsStream& settings, BindingRead& read) {
    DecimalField field{};
    int byte = PeekByte(settings);
    if (byte == '+' || byte == '-') {
        field.negative = byte == '-';
        Quote(read, byte);
        TakeByte(settings);
        byte = PeekByte(settings);
    }
    while (IsDigit(byte)) {
        field.anyDigit = true;
        if (field.magnitude <= LargestNegativeMagnitude) {
            field.magnitude = field.magnitude * 10 + static_cast<std::uint64_t>(byte - '0');
        }
        Quote(read, byte);
        TakeByte(settings);
        byte = PeekByte(settings);
    }
    return field;
}

// The rest of the quote, up to the line's end. Taken only once the stream has stopped, so that
// the bytes it takes are never read as a number.
void QuoteRestOfLine(SettingsStream& settings, BindingRead& read) {
    for (int byte = PeekByte(settings); byte != EOF && !IsLineEnd(byte) && !read.quoteCut;
         byte = PeekByte(settings)) {
        Quote(read, byte);
        TakeByte(settings);
    }
}

// No digit gives 0, a value past the 32-bit range its nearest limit; both stop the stream.
BindingOutcome StoreField(const DecimalField& field, SettingsStream& settings, std::int32_t& binding) {
    const std::uint64_t limit = field.negative ? LargestNegativeMagnitude : std::uint64_t{LargestBinding};
    if (!field.anyDigit) {
        binding = 0;
        settings.stop = SettingsStop::Fault;
        return BindingOutcome::NoNumber;
    }
    if (field.magnitude > limit) {
        binding = field.negative ? INT32_MIN : LargestBinding;
        settings.stop = SettingsStop::Fault;
        return BindingOutcome::TooLarge;
    }
    const std::int64_t magnitude = static_cast<std::int64_t>(field.magnitude);
    binding = static_cast<std::int32_t>(field.negative ? -magnitude : magnitude);
    return BindingOutcome::Taken;
}

BindingOutcome OutcomeOfStop(SettingsStop stop) {
    switch (stop) {
    case SettingsStop::NotOpened:
        return BindingOutcome::NotOpened;
    case SettingsStop::Ended:
        return BindingOutcome::Ended;
    default:
        return BindingOutcome::AfterFault;
    }
}

void SkipByteOrderMark(SettingsStream& settings) {
    if (!FillBlock(settings) || settings.filled < sizeof ByteOrderMark) {
        return;
    }
    for (const unsigned char byte : ByteOrderMark) {
        if (settings.block[settings.at] != byte) {
            settings.at = 0;
            return;
        }
        ++settings.at;
    }
}

} // namespace

void OpenSettings(const char* path, SettingsStream& settings) {
    settings.file = nullptr;
    settings.ended = false;
    settings.at = 0;
    settings.filled = 0;
    if (path[0] != '\0') {
        errno = 0;
        settings.file = Platform::OpenFile(path, Platform::FileAccess::Read);
    }
    if (settings.file == nullptr) {
        settings.state = path[0] == '\0' || errno == ENOENT ? SettingsFileState::NotFound
                                                            : SettingsFileState::CannotBeOpened;
        settings.stop = SettingsStop::NotOpened;
        return;
    }
    settings.state = SettingsFileState::Read;
    settings.stop = SettingsStop::None;
    // The stream's own buffer would only copy every block once more.
    std::setvbuf(settings.file, nullptr, _IONBF, 0);
    SkipByteOrderMark(settings);
}

void CloseSettings(SettingsStream& settings) {
    if (settings.file != nullptr) {
        std::fclose(settings.file);
    }
    settings.file = nullptr;
}

// A short or broken file thus keeps the values of an earlier start for every binding after the
// fault. (A stream that ends right after a number's digits stops at the next read in the same
// way.)
BindingRead ReadBinding(SettingsStream& settings, std::int32_t& binding) {
    BindingRead read{};
    if (settings.stop != SettingsStop::None) {
        read.outcome = OutcomeOfStop(settings.stop);
        return read;
    }
    if (SkipSpace(settings) == EOF) {
        settings.stop = SettingsStop::Ended;
        read.outcome = BindingOutcome::Ended;
        return read;
    }
    read.outcome = StoreField(ReadDecimalField(settings, read), settings, binding);
    if (read.outcome != BindingOutcome::Taken) {
        QuoteRestOfLine(settings, read);
    }
    return read;
}
