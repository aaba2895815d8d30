#pragma once

#include "TextLines.h"

#include <algorithm>
#include <cstddef>

namespace brelvanto::test {

// Count lines from the index From on, fewer where the list ends first; none when From is past
// its end.
inline TTextLines Slice(const TTextLines& Lines, size_t From, size_t Count) {
    const size_t End = std::min(Lines.size(), From + Count);
    return From < End ? TTextLines(Lines.begin() + From, Lines.begin() + End) : TTextLines{};
}

} // namespace brelvanto::test
