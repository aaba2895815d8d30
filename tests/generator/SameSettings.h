/*
 * Turns build settings into labelled lines of text, so that two of them can be compared as
 * strings. The brackets around text values make empty ones and blanks at the ends visible.
 */
#pragma once

#include "BuildSettings.h"


#include <sstream>
#include <string>

namespace brelvanto::test {

// Every field of the settings, one a line, so that a failed comparison shows which differ.
inline std::string DescribeSettings(const TBuildSettings& S) {
    std::ostringstream Text;
    Text << "RecipientMode "
         << (S.RecipientMode == TRecipientMode::rmSingleAddress ? "single" : "choice") << '\n'
         << "SingleAddress [" << S.SingleAddress << "]\n";
    // Written in list order, so the same recipients in another order compare as different.
    for (const TRecipient& Recipient : S.Recipients) {
        Text << "Recipient [" << Recipient.Name << "] [" << Recipient.Address << "]\n";
    }
    // The four flags run together: "Require 1101" means all but the subject.
    Text << "Require " << S.RequireName << S.RequireEmail << S.RequireSubject << S.RequireMessage
         << '\n'
         << "SubjectPrefix [" << S.SubjectPrefix << "]\n"
         << "BotTrap " << S.BotTrap << '\n'
         << "MessagesPerHour " << S.MessagesPerHour << '\n'
         << "SameSiteOnly " << S.SameSiteOnly << '\n'
         << "SenderAddress [" << S.SenderAddress << "]\n"
         << "CopyFile [" << S.CopyFile << "]\n";
    return Text.str();
}

} // namespace brelvanto::test
