#pragma once

namespace brelvanto {

// The longest value of each visitor field that the script accepts, in characters. No honest
// visitor comes near them; beyond them mail servers refuse the headers, or a single message
// floods the owner's mailbox. The accessible form gives the same numbers to the browser as
// maxlength, so that a visitor cannot type past them. README lists them.
inline constexpr int kNameCap = 200;
inline constexpr int kEmailCap = 254; // the longest address SMTP can carry
inline constexpr int kSubjectCap = 300;
inline constexpr int kMessageCap = 50000;

} // namespace brelvanto
