#pragma once

#include "BuildSettings.h"

#include <string>

namespace brelvanto::bench {

// Settings for a build in choice-of-addresses mode with Count recipients, all four fields
// required: the largest script and snippet a list of that length gives.
inline TBuildSettings SettingsWithRecipients(int Count) {
    TBuildSettings Settings;
    Settings.RecipientMode = TRecipientMode::rmChoiceOfAddresses;
    Settings.Recipients.reserve(static_cast<size_t>(Count));
    for (int I = 1; I <= Count; ++I) {
        const std::string Number = std::to_string(I);
        Settings.Recipients.push_back(
            {"Recipient " + Number, "recipient" + Number + "@example.com"});
    }
    return Settings;
}

} // namespace brelvanto::bench
