#pragma once

#include "TextLines.h"

namespace brelvanto {

struct TBuildSettings;

// The script's pages: the confirmation page of a sent message and the error page. The missing
// fields' page and the refusals (a lost post, and the protections') look alike to the visitor;
// the error page's HTML stands once in the script, as the function error_page().

// The function error_page($reasons), which writes the error page around what the callable
// $reasons prints.
void AppendErrorPageFunction(TTextLines& L, const TBuildSettings& S);

// A refusal (a lost post, or one of the protections'), in both styles: the classic page's reason (in red) and advice,
// and the accessible page's plain words on what happened and what to do instead.
struct TRefusal {
    const char* Status;
    const char* Reason;
    const char* Advice;
    const char* WhatHappened;
    const char* WhatToDo;
};

// A refusal inside the script's PHP code: the status, the error page with the refusal's words,
// and the end of the script. Needs the error page function.
void AppendRefusal(TTextLines& L, const TBuildSettings& S, const TRefusal& R);

// From the end of the sending branch's PHP code to the end of the confirmation page.
void AppendConfirmationPage(TTextLines& L, const TBuildSettings& S);

// The "else" of the sending branch: the error page naming the fields that are wrong, and the
// end of the script.
void AppendMissingFieldsPage(TTextLines& L, const TBuildSettings& S);

} // namespace brelvanto
