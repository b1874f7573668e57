#include "config/settings_text.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

// The file is opened in binary mode, so that it reads the same on every platform the tests run
// on; the text ends where the Windows text mode ends a file, at its end or at a Ctrl-Z byte.
constexpr int TextEndByte = 0x1A;

constexpr unsigned char Utf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char Utf16LittleEndianMark[] = {0xFF, 0xFE};
constexpr unsigned char Utf16BigEndianMark[] = {0xFE, 0xFF};

constexpr std::uint32_t ReplacementCharacter = 0xFFFD;

template <std::size_t Size>
bool StartsWith(const unsigned char* bytes, std::size_t count, const unsigned char (&mark)[Size]) {
    return count >= Size && std::memcmp(bytes, mark, Size) == 0;
}

bool IsHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::uint32_t UnitAt(const SettingsText& text, std::size_t at) {
    const std::uint32_t first = text.wide[at];
    const std::uint32_t second = text.wide[at + 1];
    return text.encoding == TextEncoding::Utf16LittleEndian ? first | second << 8 : first << 8 | second;
}

void AppendUtf8(SettingsText& text, std::uint32_t character) {
    unsigned char* out = text.block + text.filled;
    if (character < 0x80) {
        out[0] = static_cast<unsigned char>(character);
        text.filled += 1;
    } else if (character < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | character >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (character & 0x3F));
        text.filled += 2;
    } else if (character < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | character >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (character >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (character & 0x3F));
        text.filled += 3;
    } else {
        out[0] = static_cast<unsigned char>(0xF0 | character >> 18);
        out[1] = static_cast<unsigned char>(0x80 | (character >> 12 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (character >> 6 & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (character & 0x3F));
        text.filled += 4;
    }
}

// Decodes wide[0, count) into the block, from its start. What a read cut (an odd byte, a high
// surrogate whose partner has not come yet) is kept for the next read, unless the file has
// ended, when it becomes U+FFFD.
void DecodeWide(SettingsText& text, std::size_t count, bool fileEnded) {
    text.at = 0;
    text.filled = 0;
    std::size_t at = 0;
    while (count - at >= 2) {
        const std::uint32_t unit = UnitAt(text, at);
        if (!IsHighSurrogate(unit)) {
            AppendUtf8(text, IsLowSurrogate(unit) ? ReplacementCharacter : unit);
            at += 2;
        } else if (count - at >= 4 && IsLowSurrogate(UnitAt(text, at + 2))) {
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (UnitAt(text, at + 2) - 0xDC00));
            at += 4;
        } else if (count - at >= 4 || fileEnded) {
            AppendUtf8(text, ReplacementCharacter);
            at += 2;
        } else {
            break;
        }
    }
    if (fileEnded && at < count) {
        AppendUtf8(text, ReplacementCharacter);
        at = count;
    }
    text.wideKept = count - at;
    std::memmove(text.wide, text.wide + at, text.wideKept);
}

// False once the file has nothing more to give (a read error ends it like its end).
bool FillBlock(SettingsText& text) {
    text.at = 0;
    if (text.encoding == TextEncoding::Bytes) {
        text.filled = std::fread(text.block, 1, sizeof text.block, text.file);
        return text.filled > 0;
    }
    text.filled = 0;
    while (text.filled == 0) {
        const std::size_t got =
            std::fread(text.wide + text.wideKept, 1, sizeof text.wide - text.wideKept, text.file);
        if (got == 0 && text.wideKept == 0) {
            return false;
        }
        DecodeWide(text, text.wideKept + got, got == 0);
    }
    return true;
}

// The first read tells the encoding by the byte-order mark; it is read into `wide`, where a
// UTF-16 text is decoded from, and a text of bytes is copied into the block.
void ReadFirstBlock(SettingsText& text) {
    const std::size_t got = std::fread(text.wide, 1, sizeof text.wide, text.file);
    if (StartsWith(text.wide, got, Utf16LittleEndianMark) || StartsWith(text.wide, got, Utf16BigEndianMark)) {
        text.encoding = text.wide[0] == 0xFF ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian;
        std::memmove(text.wide, text.wide + 2, got - 2);
        DecodeWide(text, got - 2, false);
        return;
    }
    const std::size_t skipped = StartsWith(text.wide, got, Utf8Mark) ? sizeof Utf8Mark : 0;
    std::memcpy(text.block, text.wide + skipped, got - skipped);
    text.at = 0;
    text.filled = got - skipped;
}

} // namespace

SettingsFileState OpenSettingsText(const char* path, SettingsText& text) {
    text.file = nullptr;
    text.encoding = TextEncoding::Bytes;
    text.ended = false;
    text.at = 0;
    text.filled = 0;
    text.wideKept = 0;
    if (path[0] != '\0') {
        errno = 0;
        text.file = Platform::OpenFile(path, Platform::FileAccess::Read);
    }
    if (text.file == nullptr) {
        text.ended = true;
        return path[0] == '\0' || errno == ENOENT ? SettingsFileState::NotFound
                                                  : SettingsFileState::CannotBeOpened;
    }
    // The stream's own buffer would only copy every block once more.
    std::setvbuf(text.file, nullptr, _IONBF, 0);
    ReadFirstBlock(text);
    return SettingsFileState::Read;
}

void CloseSettingsText(SettingsText& text) {
    if (text.file != nullptr) {
        std::fclose(text.file);
    }
    text.file = nullptr;
}

int PeekText(SettingsText& text) {
    if (text.ended) {
        return EOF;
    }
    if (text.at == text.filled && !FillBlock(text)) {
        text.ended = true;
        return EOF;
    }
    const int byte = text.block[text.at];
    if (byte == TextEndByte) {
        text.ended = true;
        return EOF;
    }
    return byte;
}

void TakeText(SettingsText& text) {
    ++text.at;
}

bool IsSpace(int byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

bool IsLineEnd(int byte) {
    return byte == '\n' || byte == '\r';
}

int SkipSpace(SettingsText& text) {
    int byte = PeekText(text);
    while (IsSpace(byte)) {
        do {
            TakeText(text);
        } while (text.at < text.filled && IsSpace(text.block[text.at]));
        byte = PeekText(text);
    }
    return byte;
}

void SkipToLineEnd(SettingsText& text) {
    int byte = PeekText(text);
    while (byte != EOF && !IsLineEnd(byte)) {
        do {
            TakeText(text);
        } while (text.at < text.filled && !IsLineEnd(text.block[text.at]) &&
                 text.block[text.at] != TextEndByte);
        byte = PeekText(text);
    }
}
