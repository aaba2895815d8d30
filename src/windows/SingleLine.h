#pragma once

class QLineEdit;

namespace brelvanto {

// Keeps a one-line field on one line: line breaks (IsLineBreak) that come in with pasted text
// are dropped. A value is written into the script and the snippet as it stands, and a break
// hidden in a one-line field would split the line it lands on.
void KeepOnOneLine(QLineEdit& Field);

} // namespace brelvanto
