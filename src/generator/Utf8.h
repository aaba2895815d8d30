#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brelvanto {

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing above
// U+10FFFF, no cut-off sequence.
bool IsUtf8(std::string_view Text);

// The length in bytes of the well-formed character that starts at Text[At], or 0 when none does.
std::size_t Utf8SequenceLength(std::string_view Text, std::size_t At);

// A C0 control character, DEL, or (in UTF-8) a C1 control character U+0080 to U+009F.
bool HoldsControlCharacter(std::string_view Text);

// Appends the UTF-8 form of a code point; the caller passes a scalar value (no surrogate).
void AppendUtf8(std::string& Out, char32_t CodePoint);

} // namespace brelvanto
