#pragma once

// The settings a build must refuse because mail would go nowhere, or to an entry no visitor
// could choose, and one it must take. The generator, the window and the companion are each
// tested over this one table.

#include "BuildSettings.h"
#include "SampleSettings.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace brelvanto::test {

struct TReceivingCheckCase {
    const char* Description;
    TBuildSettings Settings;
    std::optional<std::string> Refusal; // nothing: the build goes ahead
};

inline void PrintTo(const TReceivingCheckCase& Case, std::ostream* Os) {
    *Os << Case.Description;
}

inline std::vector<TReceivingCheckCase> ReceivingCheckCases() {
    const TRecipient Sales{"Sales", "sales@example.com"};
    const TRecipient Support{"Support", "help at example"};
    const TRecipient SalesAgain{"Sales", "sales2@example.com"};
    const TRecipient SalesTeam{"Sales Team", "team@example.com"};
    const TRecipient SalesTeamBlanks{" Sales   Team ", "team2@example.com"};
    const TRecipient Control{"Sa\x01les", "sales3@example.com"};
    return {
        {"empty single address", SingleAddressSettings(""), SingleAddressMessage("")},
        {"single address without @", SingleAddressSettings("b"), SingleAddressMessage("b")},
        {"recipient address with blanks and no @", ChoiceSettings({Sales, Support}),
         RecipientAddressMessage(Support)},
        {"two addresses in one", SingleAddressSettings("a@example.com, b@evil.test"),
         SingleAddressMessage("a@example.com, b@evil.test")},
        {"duplicate name", ChoiceSettings({Sales, SalesAgain}),
         DuplicateRecipientMessage("Sales", "Sales")},
        {"names differing only in blanks", ChoiceSettings({SalesTeam, SalesTeamBlanks}),
         DuplicateRecipientMessage("Sales Team", " Sales   Team ")},
        {"control character in a name", ChoiceSettings({Sales, Control}),
         RecipientNameControlMessage(2, Control.Name)},
        {"valid form", ChoiceSettings({Sales, SalesTeam, {"Support", "help@example.com"}}),
         std::nullopt},
    };
}

} // namespace brelvanto::test
