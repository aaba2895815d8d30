/*
 * Checks and writes UTF-8 byte by byte. IsUtf8 walks the text by the lengths Utf8SequenceLength
 * reports, where 0 means a malformed or cut-off sequence and ends the walk. HoldsControlCharacter
 * looks at raw bytes and takes C2 as a lead byte, which holds for text that IsUtf8 accepts.
 * AppendUtf8 goes the other way, from code point to bytes.
 */
#include "Utf8.h"

#include <cstddef>

namespace brelvanto {

// At must be below Text.size(), since the lead byte is read before any bounds check.
std::size_t Utf8SequenceLength(std::string_view Text, std::size_t At) {
    const auto Byte = [&Text](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    const unsigned char Lead = Byte(At);
    if (Lead < 0x80) {
        return 1;
    }
    std::size_t Length = 0;
    unsigned char Low = 0x80;  // the range the second byte must fall in, which rules out
    unsigned char High = 0xBF; // overlong forms, surrogates and code points above U+10FFFF
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        Low = Lead == 0xE0 ? 0xA0 : 0x80;
        High = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        Low = Lead == 0xF0 ? 0x90 : 0x80;
        High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its missing second byte is read.
    if (At + Length > Text.size() || Byte(At + 1) < Low || Byte(At + 1) > High) {
        return 0;
    }
    for (std::size_t I = At + 2; I < At + Length; ++I) {
        if (Byte(I) < 0x80 || Byte(I) > 0xBF) {
            return 0;
        }
    }
    return Length;
}

bool IsUtf8(std::string_view Text) {
    std::size_t At = 0;
    while (At < Text.size()) {
        const std::size_t Length = Utf8SequenceLength(Text, At);
        if (Length == 0) {
            return false;
        }
        At += Length;
    }
    return true;
}

bool HoldsControlCharacter(std::string_view Text) {
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Text[I]);
        if (Byte < 0x20 || Byte == 0x7F) {
            return true;
        }
        // U+0080 to U+009F are C2 80 to C2 9F.
        if (Byte == 0xC2 && I + 1 < Text.size()) {
            const auto Next = static_cast<unsigned char>(Text[I + 1]);
            if (Next >= 0x80 && Next <= 0x9F) {
                return true;
            }
        }
    }
    return false;
}

// CodePoint is encoded unchecked, so the caller must pass no surrogate and nothing above U+10FFFF.
void AppendUtf8(std::string& Out, char32_t CodePoint) {
    const auto Put = [&Out](char32_t Bits) { Out += static_cast<char>(Bits); };
    if (CodePoint < 0x80) {
        Put(CodePoint);
    } else if (CodePoint < 0x800) {
        Put(0xC0 | (CodePoint >> 6));
        Put(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: its top four bits, then six, then six.
        Put(0xE0 | (CodePoint >> 12));
        Put(0x80 | ((CodePoint >> 6) & 0x3F));
        Put(0x80 | (CodePoint & 0x3F));
    } else {
        Put(0xF0 | (CodePoint >> 18));
        Put(0x80 | ((CodePoint >> 12) & 0x3F));
        Put(0x80 | ((CodePoint >> 6) & 0x3F));
        Put(0x80 | (CodePoint & 0x3F));
    }
}

} // namespace brelvanto
