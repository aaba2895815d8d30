/*
 * Builds sample TBuildSettings for tests in the two recipient modes, with the required fields
 * picked by bits and the subject prefix optional; whatever is not set here keeps the defaults of
 * TBuildSettings.
 */
#pragma once

#include "BuildSettings.h"

#include <string>
#include <utility>
#include <vector>

namespace brelvanto::test {

// The four required-field flags as bits, for compact tables.
enum : unsigned { kName = 1, kEmail = 2, kSubject = 4, kMessage = 8, kAllFields = 15 };

// Sets all four flags, so a bit left out clears its field: kName | kMessage, which is 9, requires
// the name and the message and makes e-mail and subject optional.
inline void SetFlags(TBuildSettings& S, unsigned Flags) {
    S.RequireName = Flags & kName;
    S.RequireEmail = Flags & kEmail;
    S.RequireSubject = Flags & kSubject;
    S.RequireMessage = Flags & kMessage;
}

inline TBuildSettings SingleAddressSettings(std::string Address, unsigned Flags = kAllFields,
                                            std::string Prefix = "[webform]") {
    TBuildSettings S;
    S.RecipientMode = TRecipientMode::rmSingleAddress;
    S.SingleAddress = std::move(Address);
    SetFlags(S, Flags);
    S.SubjectPrefix = std::move(Prefix);
    return S;
}

inline TBuildSettings ChoiceSettings(std::vector<TRecipient> Recipients,
                                     unsigned Flags = kAllFields,
                                     std::string Prefix = "[webform]") {
    TBuildSettings S;
    S.RecipientMode = TRecipientMode::rmChoiceOfAddresses;
    S.Recipients = std::move(Recipients);
    SetFlags(S, Flags);
    S.SubjectPrefix = std::move(Prefix);
    return S;
}

} // namespace brelvanto::test
