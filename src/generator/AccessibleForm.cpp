#include "AccessibleForm.h"

#include "Escaping.h"
#include "FieldCaps.h"
#include "Protection.h"

#include <utility>

namespace brelvanto {

namespace {

// One visitor field as the form shows it. Key is the posted name and the key of PHP's
// $problems; Variable is the script's variable that holds the posted text.
struct TField {
    const char* Key;
    const char* Variable;
    const char* Caption;
    const char* Type; // nullptr: a textarea
    const char* Autocomplete;
    int Cap;
    bool Required;
};

std::string Id(const char* Key) {
    return std::string("contact-") + Key;
}

std::string RequiredNote(bool Required) {
    return Required ? " <span>(required)</span>" : " <span>(optional)</span>";
}

// What follows a control's own attributes on the error page: the visitor's text and, when the
// field is named among the problems, its mark and its message.
std::string EchoedValue(const TField& F) {
    return std::string("<?php echo htmlspecialchars(") + F.Variable + ", ENT_QUOTES, 'UTF-8'); ?>";
}

std::string InvalidMark(const TField& F) {
    return std::string("<?php if (isset($problems['") + F.Key + "'])) { ?> aria-invalid=\"true\" " +
           "aria-describedby=\"" + Id(F.Key) + "-error\"<?php } ?>";
}

void AppendField(TTextLines& L, const TField& F, TFormUse Use) {
    const bool Echo = Use == TFormUse::fuErrorPage;
    L.push_back("<label for=\"" + Id(F.Key) + "\">" + F.Caption + RequiredNote(F.Required) +
                "</label>");
    if (Echo) {
        L.push_back(std::string("<?php if (isset($problems['") + F.Key + "'])) { ?>");
        L.push_back("<p id=\"" + Id(F.Key) + "-error\"><strong>Error:</strong> <?php echo " +
                    "$problems['" + F.Key + "']; ?></p>");
        L.push_back("<?php } ?>");
    }
    std::string Control = F.Type != nullptr
                              ? std::string("<input type=\"") + F.Type + "\" id=\"" + Id(F.Key) +
                                    "\" name=\"" + F.Key + "\""
                              : "<textarea id=\"" + Id(F.Key) + "\" name=\"" + F.Key +
                                    "\" rows=\"8\"";
    if (F.Autocomplete != nullptr) {
        Control += std::string(" autocomplete=\"") + F.Autocomplete + "\"";
    }
    Control += " maxlength=\"" + std::to_string(F.Cap) + "\"";
    Control += F.Required ? " required" : "";
    if (F.Type != nullptr) {
        Control += Echo ? " value=\"" + EchoedValue(F) + "\"" + InvalidMark(F) + ">" : ">";
        L.push_back(std::move(Control));
    } else if (Echo) {
        // The line break after the start tag is dropped by every browser, so a message that
        // begins with an empty line keeps it.
        L.push_back(Control + InvalidMark(F) + ">");
        L.push_back(EchoedValue(F) + "</textarea>");
    } else {
        L.push_back(Control + "></textarea>");
    }
}

// The option the visitor chose stays chosen on the error page; the browser preselects the first
// one when none is.
std::string OptionLine(const TRecipient& R, TFormUse Use, bool First) {
    std::string Line;
    Line.reserve(2 * R.Name.size() + 60);
    if (Use == TFormUse::fuErrorPage) {
        Line += "<option<?php echo $sendto === \"";
        AppendPhpDoubleQuoted(Line, PostedOptionText(R.Name));
        Line += "\" ? ' selected' : ''; ?>>";
    } else {
        Line += First ? "<option selected>" : "<option>";
    }
    AppendHtmlEscaped(Line, R.Name);
    Line += "</option>";
    return Line;
}

} // namespace

void AppendAccessibleStyle(TTextLines& L, bool WholePage) {
    // Text #1a1a1a on white is 17:1; borders #6b6b6b are 5.3:1 and the focus ring #1d4ed8 is
    // 6.7:1 against white, above the 4.5:1 and 3:1 that WCAG AA asks. Controls are 44 pixels
    // high and as wide as the form, which is never wider than the screen.
    L.push_back("<style>");
    if (WholePage) {
        L.push_back("body { margin: 0; background: #ffffff; color: #1a1a1a; font: 1rem/1.5 "
                    "system-ui, -apple-system, \"Segoe UI\", Roboto, Arial, sans-serif; }");
        L.push_back("main { max-width: 40rem; margin: 0 auto; padding: 1.5rem 1rem 3rem; "
                    "overflow-wrap: anywhere; }");
        L.push_back("h1 { margin: 0.5rem 0 1rem; font-size: 1.75rem; line-height: 1.25; }");
        L.push_back("h2 { margin: 1.5rem 0 0.5rem; font-size: 1.25rem; line-height: 1.3; }");
        L.push_back("a { color: #1d4ed8; }");
        L.push_back("a:focus-visible, section:focus-visible { outline: 3px solid #1d4ed8; "
                    "outline-offset: 2px; }");
        L.push_back("#problems { margin: 1rem 0 1.5rem; padding: 1rem 1.25rem; "
                    "border: 4px solid #b3261e; }");
        L.push_back("#problems h2 { margin-top: 0; }");
        L.push_back("#problems ul { margin: 0; padding: 0; list-style: none; }");
        L.push_back("#problems li { margin: 0.25rem 0; }");
        L.push_back("#problems a { display: inline-block; padding: 0.125rem 0; color: #b3261e; "
                    "font-weight: 600; }");
    }
    L.push_back(".contact-form { box-sizing: border-box; max-width: 36rem; margin: 0 0 1.5rem; "
                "padding: 0; background: #ffffff; color: #1a1a1a; font: 1rem/1.5 system-ui, "
                "-apple-system, \"Segoe UI\", Roboto, Arial, sans-serif; }");
    L.push_back(".contact-form *, .contact-form *::before, .contact-form *::after { "
                "box-sizing: border-box; }");
    L.push_back(".contact-form label { display: block; margin: 1.25rem 0 0.25rem; "
                "font-weight: 600; }");
    L.push_back(".contact-form label span { font-weight: 400; color: #4a4a4a; }");
    L.push_back(".contact-form input, .contact-form select, .contact-form textarea { "
                "display: block; width: 100%; min-height: 2.75rem; margin: 0; "
                "padding: 0.5rem 0.625rem; border: 1px solid #6b6b6b; border-radius: 4px; "
                "background: #ffffff; color: #1a1a1a; font: inherit; }");
    L.push_back(".contact-form textarea { min-height: 10rem; resize: vertical; }");
    L.push_back(".contact-form :focus-visible { outline: 3px solid #1d4ed8; "
                "outline-offset: 2px; }");
    L.push_back(".contact-form [aria-invalid=\"true\"] { border: 2px solid #b3261e; }");
    L.push_back(".contact-form p { margin: 0.25rem 0; }");
    L.push_back(".contact-form [id$=\"-error\"] { color: #b3261e; font-weight: 600; }");
    L.push_back(".contact-form button { display: inline-block; min-width: 8rem; "
                "min-height: 2.75rem; margin: 1.5rem 0 0; padding: 0.5rem 1.25rem; "
                "border: 2px solid #1d4ed8; border-radius: 4px; background: #1d4ed8; "
                "color: #ffffff; font: inherit; font-weight: 600; cursor: pointer; }");
    L.push_back(".contact-form button:hover { background: #1e3a8a; border-color: #1e3a8a; }");
    L.push_back("</style>");
}

void AppendAccessibleForm(TTextLines& L, const TBuildSettings& S, TFormUse Use,
                          const std::string& FileName) {
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    // On the error page the form posts back to the script's own address.
    const std::string Action =
        Use == TFormUse::fuSnippet ? " action=\"" + FormActionAttribute(FileName) + "\"" : "";
    L.push_back(std::string("<form class=\"") + kAccessibleFormClass + "\" method=\"post\"" +
                Action + " accept-charset=\"UTF-8\">");
    AppendTrapField(L, S);
    if (Choice) {
        L.push_back("<label for=\"contact-sendto\">Send to</label>");
        L.push_back("<select id=\"contact-sendto\" name=\"sendto\">");
        bool First = true;
        for (const TRecipient& R : S.Recipients) {
            L.push_back(OptionLine(R, Use, First));
            First = false;
        }
        L.push_back("</select>");
    }
    const TField Fields[] = {
        {"name", "$name", "Your name", "text", "name", kNameCap, S.RequireName},
        {"email", "$email", "Your email address", "email", "email", kEmailCap, S.RequireEmail},
        {"subject", "$subject1", "Subject", "text", nullptr, kSubjectCap, S.RequireSubject},
        {"message", "$message", "Message", nullptr, nullptr, kMessageCap, S.RequireMessage},
    };
    for (const TField& F : Fields) {
        AppendField(L, F, Use);
    }
    L.push_back("<button type=\"submit\">Send message</button>");
    L.push_back("</form>");
}

TTextLines BuildAccessibleFormSnippet(const TBuildSettings& S, const std::string& FileName) {
    TTextLines L;
    L.reserve(40 + S.Recipients.size());
    AppendAccessibleStyle(L);
    AppendAccessibleForm(L, S, TFormUse::fuSnippet, FileName);
    return L;
}

} // namespace brelvanto
