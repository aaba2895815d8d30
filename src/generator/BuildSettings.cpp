#include "BuildSettings.h"

namespace brelvanto {

std::optional<std::string> CheckBuildSettings(const TBuildSettings& Settings) {
    if (Settings.RecipientMode == TRecipientMode::rmChoiceOfAddresses &&
        Settings.Recipients.empty()) {
        return std::string(kEmptyRecipientListMessage);
    }
    if (!Settings.RequireName && !Settings.RequireEmail && !Settings.RequireSubject &&
        !Settings.RequireMessage) {
        return std::string(kNoValidationMessage);
    }
    return std::nullopt;
}

} // namespace brelvanto
