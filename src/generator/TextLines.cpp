/*
 * Measures the joined text first, so that the second loop appends without reallocating; an empty
 * list gives an empty string.
 */
#include "TextLines.h"

namespace brelvanto {

std::string JoinLines(const TTextLines& Lines, std::string_view LineEnd) {
    size_t Size = 0;
    for (const std::string& Line : Lines) {
        Size += Line.size() + LineEnd.size();
    }
    std::string Text;
    Text.reserve(Size);
    for (const std::string& Line : Lines) {
        Text += Line;
        Text += LineEnd;
    }
    return Text;
}

} // namespace brelvanto
