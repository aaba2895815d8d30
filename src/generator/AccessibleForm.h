#pragma once

#include "BuildSettings.h"

#include <string>

// The accessible, modern form: one visible label per control, the required fields marked in
// words and with `required`, the browser told what each field holds (autocomplete, type and
// the script's caps), and a small style of its own that works from 320 pixels up and leaves the
// rest of the owner's page alone.
namespace brelvanto {

// The class that scopes every rule of the style; the form, and the script's pages, carry it.
inline constexpr const char* kAccessibleFormClass = "contact-form";

// The <style> element, from its opening to its closing tag. The script's own pages add the
// rules of the page around the form: its width, headings and the summary of problems.
void AppendAccessibleStyle(TTextLines& L, bool WholePage = false);

// Where the form's lines are used. In the snippet the fields start empty and the form posts to
// the script named FileName. In the script's error page the form posts back to the script
// itself, each field holds what the visitor typed (echoed by PHP, escaped), and a field named
// in PHP's $problems carries its message and is marked invalid.
enum class TFormUse { fuSnippet, fuErrorPage };

// From <form> to </form>.
void AppendAccessibleForm(TTextLines& L, const TBuildSettings& S, TFormUse Use,
                          const std::string& FileName = "");

// The whole snippet: the style, then the form.
TTextLines BuildAccessibleFormSnippet(const TBuildSettings& S, const std::string& FileName);

} // namespace brelvanto
