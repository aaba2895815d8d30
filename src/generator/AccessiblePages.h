#pragma once

#include "TextLines.h"

#include <string>

// The script's pages in the accessible style: each a whole document in English with its
// viewport, one <main> and one <h1>, in the form's own look. The error page puts a summary of
// the problems at the top, each a link to its field, and shows the form again with everything
// the visitor typed; the words are plain and say what to do.
namespace brelvanto {

struct TBuildSettings;

// The posted message with its line breaks as the browser counts them, one character each; the
// script holds them as CR LF. The accessible script measures the message against its cap so.
inline constexpr const char* kMessageAsTyped = R"php(str_replace("\r\n", "\n", $message))php";

// From <!DOCTYPE html> to the page's <h1>. Title is the text of <title>, which may hold PHP.
void AppendAccessiblePageTop(TTextLines& L, const std::string& Title, const char* Heading);

// From the end of <main> to </html>.
void AppendAccessiblePageBottom(TTextLines& L);

// PHP statements of the error branch: $problems, each wrong field's message by its posted
// name, in the order of the form; and $sendto, the recipient the visitor chose.
void AppendAccessibleProblems(TTextLines& L, const TBuildSettings& S);

// The inside of the error page for wrong fields: the summary and the form again.
void AppendAccessibleFieldProblems(TTextLines& L, const TBuildSettings& S);

// A refusal's inside: what happened and what to do instead, each a paragraph.
void AppendAccessibleRefusal(TTextLines& L, const char* What, const char* Instead);

// From the end of the sending branch's PHP code to the end of the page that says the message
// was sent, or that it could not be, with the form again.
void AppendAccessibleConfirmationPage(TTextLines& L, const TBuildSettings& S);

} // namespace brelvanto
