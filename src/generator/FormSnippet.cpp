/*
 * Builds the HTML form that the owner pastes into a page, one line per entry. BuildFormSnippet
 * hands over to the accessible builder when that style is chosen; otherwise it lists the classic
 * form from top to bottom, with a recipient list only in the choice mode. Operator values are
 * escaped on their way into a line, while the fixed markup is written as it stands.
 */
#include "FormSnippet.h"

#include "AccessibleForm.h"
#include "Escaping.h"
#include "Protection.h"

#include <utility>

namespace brelvanto {

// The colon counts as a separator for paths such as "C:send.php". "C:\www\send.php" gives
// "send.php", and a path ending in a separator gives an empty name.
std::string ScriptFileName(const std::string& ScriptPath) {
    const auto Separator = ScriptPath.find_last_of("/\\:");
    return Separator == std::string::npos ? ScriptPath : ScriptPath.substr(Separator + 1);
}

TTextLines BuildFormSnippet(const TBuildSettings& S, const std::string& FileName) {
    if (S.AccessibleForm) {
        return BuildAccessibleFormSnippet(S, FileName);
    }
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    TTextLines L;
    L.reserve(20 + (Choice ? S.Recipients.size() : 0));

    L.push_back("<font face=\"verdana\" size=\"1\">");
    // A page in another charset would otherwise post its own bytes and &#...; references.
    L.push_back("<form method=\"post\" action=\"" + FormActionAttribute(FileName) +
                "\" accept-charset=\"UTF-8\">");
    AppendTrapField(L, S);
    if (Choice) {
        L.push_back("Send to:<br>");
        L.push_back("<select size=\"1\" name=\"sendto\" style=\"border: 1px solid #cccccc; "
                    "background-color: #ffffff;\" size=\"26\">");
        // Marks the first recipient as the one preselected in the list.
        bool First = true;
        for (const TRecipient& R : S.Recipients) {
            std::string Option;
            // The longer pair of tags takes 26 characters, which leaves 14 for character
            // references before the string has to grow.
            Option.reserve(R.Name.size() + 40);
            Option += First ? "<option selected>" : "<option>";
            // The options have no value attribute, so the browser posts this text itself, with its
            // whitespace normalized as in PostedOptionText.
            AppendHtmlEscaped(Option, R.Name);
            Option += "</option>";
            L.push_back(std::move(Option));
            First = false;
        }
        L.push_back("</select>");
        L.push_back("<p>");
    }
    L.push_back("Your Name:<br>");
    L.push_back("<input type=\"text\" name=\"name\" style=\"border: 1px solid #cccccc; "
                "background-color: #ffffff;\" size=\"26\"><br><br>");
    L.push_back("Your E-mail Address:<br>");
    L.push_back("<input type=\"text\" name=\"email\" style=\"border: 1px solid #cccccc; "
                "background-color: #ffffff;\" size=\"26\"><br><br>");
    L.push_back("Subject:<br>");
    L.push_back("<input type=\"text\" name=\"subject\" style=\"border: 1px solid #cccccc; "
                "background-color: #ffffff;\" size=\"48\"><br><br>");
    L.push_back("Message:<br>");
    L.push_back("<textarea name=\"message\" cols=\"40\" rows=\"10\" style=\"border: 1px solid "
                "#cccccc; background-color: #ffffff;\"></textarea>");
    L.push_back("<br><br>");
    L.push_back("<input type=\"submit\" value=\"send\" style=\"border: 1px solid #cccccc; "
                "background-color: #ffffff;\">");
    L.push_back("</p>");
    L.push_back("</form>");
    L.push_back("</font>");
    return L;
}

} // namespace brelvanto
