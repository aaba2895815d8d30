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

// A control's id, which its label's for= names: "contact-" and the posted name.
std::string Id(const TField& F) {
    return std::string("contact-") + F.Key;
}

std::string RequiredNote(bool Required) {
    return Required ? " <span>(required)</span>" : " <span>(optional)</span>";
}

// On the error page: the visitor's text, escaped, for the value or the textarea.
std::string EchoedValue(const TField& F) {
    return std::string("<?php echo htmlspecialchars(") + F.Variable + ", ENT_QUOTES, 'UTF-8'); ?>";
}

// On the error page: the mark of a field named among the problems, pointing at its message.
std::string InvalidMark(const TField& F) {
    return std::string(R"php(<?php if (isset($problems[')php") + F.Key +
           R"php('])) { ?> aria-invalid="true" aria-describedby=")php" + Id(F) +
           R"php(-error"<?php } ?>)php";
}

// The control's start tag up to its last fixed attribute: what it is, its id and name, what
// the browser may fill in, the script's cap, and whether it must be filled.
std::string ControlStart(const TField& F) {
    std::string Tag = F.Type != nullptr
                          ? std::string(R"html(<input type=")html") + F.Type + R"html(" id=")html"
                          : std::string(R"html(<textarea id=")html");
    Tag += Id(F) + R"html(" name=")html" + F.Key + '"';
    Tag += F.Type != nullptr ? "" : R"html( rows="8")html";
    Tag += F.Autocomplete != nullptr ? std::string(R"html( autocomplete=")html") + F.Autocomplete + '"'
                                     : std::string();
    Tag += R"html( maxlength=")html" + std::to_string(F.Cap) + '"';
    Tag += F.Required ? " required" : "";
    return Tag;
}

void AppendField(TTextLines& L, const TField& F, TFormUse Use) {
    const bool Echo = Use == TFormUse::fuErrorPage;
    const bool Input = F.Type != nullptr;
    L.push_back(R"html(<label for=")html" + Id(F) + R"html(">)html" + F.Caption +
                RequiredNote(F.Required) + "</label>");
    if (Echo) {
        L.push_back(std::string(R"php(<?php if (isset($problems[')php") + F.Key + R"php('])) { ?>)php");
        L.push_back(R"html(<p id=")html" + Id(F) + R"html(-error"><strong>Error:</strong> )html" +
                    R"php(<?php echo $problems[')php" + F.Key + R"php(']; ?></p>)php");
        L.push_back("<?php } ?>");
    }
    if (Input && !Echo) {
        L.push_back(ControlStart(F) + ">");
    }
    if (Input && Echo) {
        L.push_back(ControlStart(F) + R"html( value=")html" + EchoedValue(F) + '"' + InvalidMark(F) + ">");
    }
    if (!Input && !Echo) {
        L.push_back(ControlStart(F) + "></textarea>");
    }
    if (!Input && Echo) {
        // The line break after the start tag is dropped by every browser, so a message that
        // begins with an empty line keeps it.
        L.push_back(ControlStart(F) + InvalidMark(F) + ">");
        L.push_back(EchoedValue(F) + "</textarea>");
    }
}

// The option the visitor chose stays chosen on the error page; the browser preselects the first
// one when none is. A list can hold thousands: each line is assembled in one string.
std::string OptionLine(const TRecipient& R, TFormUse Use, bool First) {
    std::string Line;
    Line.reserve(2 * R.Name.size() + 60);
    if (Use == TFormUse::fuErrorPage) {
        Line += R"php(<option<?php echo $sendto === ")php";
        AppendPhpDoubleQuoted(Line, PostedOptionText(R.Name));
        Line += R"php(" ? ' selected' : ''; ?>>)php";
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
        L.push_back(
            R"css(body { margin: 0; background: #ffffff; color: #1a1a1a; font: 1rem/1.5 system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif; })css");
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
    L.push_back(
        R"css(.contact-form { box-sizing: border-box; max-width: 36rem; margin: 0 0 1.5rem; padding: 0; background: #ffffff; color: #1a1a1a; font: 1rem/1.5 system-ui, -apple-system, "Segoe UI", Roboto, Arial, sans-serif; })css");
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
    L.push_back(R"css(.contact-form [aria-invalid="true"] { border: 2px solid #b3261e; })css");
    L.push_back(".contact-form p { margin: 0.25rem 0; }");
    L.push_back(R"css(.contact-form [id$="-error"] { color: #b3261e; font-weight: 600; })css");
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
        Use == TFormUse::fuSnippet ? R"html( action=")html" + FormActionAttribute(FileName) + '"' : "";
    L.push_back(std::string(R"html(<form class=")html") + kAccessibleFormClass +
                R"html(" method="post")html" + Action + R"html( accept-charset="UTF-8">)html");
    AppendTrapField(L, S);
    if (Choice) {
        L.push_back(R"html(<label for="contact-sendto">Send to</label>)html");
        L.push_back(R"html(<select id="contact-sendto" name="sendto">)html");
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
    L.push_back(R"html(<button type="submit">Send message</button>)html");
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
