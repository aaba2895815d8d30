/*
 * Turns settings into plain text, one labelled line for a field and one for each recipient, and
 * builds both GoogleTest printing and settings comparison on that text. SameSettings renders both
 * sides with SettingsText and hands them to SameText, so two settings count as equal exactly when
 * their texts are. A field that is bound but not written out would therefore never be compared.
 */
#include "SettingsText.h"

#include "TextDiff.h"

#include <sstream>

namespace brelvanto {

std::string SettingsText(const TBuildSettings& Settings) {
    // As many names as TBuildSettings has fields, in their order: one more field is a compile
    // error here, which is the reminder to show it below.
    const auto& [RecipientMode, SingleAddress, Recipients, RequireName, RequireEmail,
                 RequireSubject, RequireMessage, SubjectPrefix, BotTrap, MessagesPerHour,
                 SameSiteOnly, SiteAddress, SenderAddress, CopyFile, AccessibleForm, SmtpHost,
                 SmtpPort, SmtpPlainText, SmtpLogin, SmtpPassword, SmtpCredentialsPath,
                 SmtpCaFile, SmtpPasswordFile] = Settings;
    std::ostringstream Text;
    // boolalpha stays in force for the whole stream, so the bool fields below print as true or
    // false while numbers are unaffected. Brackets around strings make empty values and blanks at
    // the ends visible.
    Text << std::boolalpha << "RecipientMode "
         << (RecipientMode == TRecipientMode::rmSingleAddress ? "single" : "choice") << '\n'
         << "SingleAddress [" << SingleAddress << "]\n";
    // Recipients are written in list order, so the same ones in another order count as a
    // difference; an empty list adds no line.
    for (const TRecipient& R : Recipients) {
        Text << "Recipient [" << R.Name << "] [" << R.Address << "]\n";
    }
    Text << "RequireName " << RequireName << '\n'
         << "RequireEmail " << RequireEmail << '\n'
         << "RequireSubject " << RequireSubject << '\n'
         << "RequireMessage " << RequireMessage << '\n'
         << "SubjectPrefix [" << SubjectPrefix << "]\n"
         << "BotTrap " << BotTrap << '\n'
         << "MessagesPerHour " << MessagesPerHour << '\n'
         << "SameSiteOnly " << SameSiteOnly << '\n'
         << "SiteAddress [" << SiteAddress << "]\n"
         << "SenderAddress [" << SenderAddress << "]\n"
         << "CopyFile [" << CopyFile << "]\n"
         << "AccessibleForm " << AccessibleForm << '\n'
         << "SmtpHost [" << SmtpHost << "]\n"
         << "SmtpPort " << SmtpPort << '\n'
         << "SmtpPlainText " << SmtpPlainText << '\n'
         << "SmtpLogin [" << SmtpLogin << "]\n"
         // The tests' own sample passwords; the program never shows one.
         << "SmtpPassword [" << SmtpPassword << "]\n"
         << "SmtpCredentialsPath [" << SmtpCredentialsPath << "]\n"
         << "SmtpCaFile [" << SmtpCaFile << "]\n"
         << "SmtpPasswordFile [" << SmtpPasswordFile << "]\n";
    return Text.str();
}

void PrintTo(const TBuildSettings& Settings, std::ostream* Os) {
    *Os << '\n' << SettingsText(Settings);
}

namespace test {

::testing::AssertionResult SameSettings(const TBuildSettings& Expected,
                                        const TBuildSettings& Actual) {
    return SameText(SettingsText(Expected), SettingsText(Actual));
}

} // namespace test
} // namespace brelvanto
