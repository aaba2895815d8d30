/*
 * Appends the HTML and PHP lines of the mail script's own pages to a list the caller holds. The
 * settings decide at build time which checks and branches are written; PHP decides at run time
 * which of them show. The generated checks fill $problems, the summary loops over it, and the form
 * appended after the summary looks up the same keys, so those three must agree on the field names.
 * The page top leaves <main> open and the page bottom closes it, so a page's inside goes between
 * the two calls; the confirmation page makes both calls itself.
 */
#include "AccessiblePages.h"

#include "AccessibleForm.h"
#include "BuildSettings.h"
#include "FieldCaps.h"

namespace brelvanto {

namespace {

// A cap as people write it: 50,000.
std::string Written(int Number) {
    // Working from the right keeps the positions still to come unmoved by the commas already put
    // in. 50000 has five digits, so At starts at 2, gives 50,000 and then falls to -1, which ends
    // the loop. The size is cast to int first because a number of one or two digits must give a
    // negative At, not a huge unsigned one.
    std::string Digits = std::to_string(Number);
    for (int At = static_cast<int>(Digits.size()) - 3; At > 0; At -= 3) {
        Digits.insert(static_cast<size_t>(At), ",");
    }
    return Digits;
}

// The checks of one field, in the order that names the first thing to mend: empty (when
// required), too long, not an address (the email, when required). Each message says what to
// do, in the words of the field's label.
// Measured is what is held against the cap: the variable itself, or for the message the text
// the browser measured.
void AppendFieldChecks(TTextLines& L, const char* Key, const char* Variable, const char* Measured,
                       bool Required, const char* Empty, int Cap, const char* TooLong,
                       const char* NotAnAddress = nullptr) {
    // Set ends inside an open PHP double-quoted string, so each use must add the message and then
    // the closing quote and semicolon. The messages go in unescaped and must hold no double quote,
    // dollar sign or backslash.
    const std::string Set = std::string("        $problems['") + Key + R"php('] = ")php";
    // A UTF-8 character takes at most four bytes, so text longer than 4 * Cap bytes is over the
    // cap whatever it holds, and PHP then skips the second test. With a cap of 100 the line reads
    // strlen > 400 || characters > 100.
    const std::string Over = std::string("strlen(") + Variable + ") > " + std::to_string(4 * Cap) +
                             " || characters(" + Measured + ") > " + std::to_string(Cap);
    // Both branches open one PHP if statement that the lines below carry on and close; an optional
    // field starts it at the length test.
    if (Required) {
        L.push_back(std::string("    if (!filled(") + Variable + ")) {");
        L.push_back(Set + Empty + R"php(";)php");
        L.push_back("    } elseif (" + Over + ") {");
    } else {
        L.push_back("    if (" + Over + ") {");
    }
    L.push_back(Set + TooLong + " " + Written(Cap) + R"php( characters or fewer";)php");
    // An optional email that is not an address raises no problem here; the confirmation page asks
    // is_address before it promises a reply.
    if (Required && NotAnAddress != nullptr) {
        L.push_back(std::string("    } elseif (!is_address(") + Variable + ")) {");
        L.push_back(Set + NotAnAddress + R"php(";)php");
    }
    L.push_back("    }");
}

} // namespace

// Title and Heading are written as they stand so that PHP inside them runs; plain text must
// already be fit for HTML.
void AppendAccessiblePageTop(TTextLines& L, const std::string& Title, const char* Heading) {
    L.push_back("<!DOCTYPE html>");
    L.push_back(R"html(<html lang="en">)html");
    L.push_back("<head>");
    L.push_back(R"html(<meta charset="utf-8">)html");
    L.push_back(R"html(<meta name="viewport" content="width=device-width, initial-scale=1">)html");
    L.push_back("<title>" + Title + "</title>");
    AppendAccessibleStyle(L, true);
    L.push_back("</head>");
    L.push_back("<body>");
    L.push_back("<main>");
    L.push_back(std::string("<h1>") + Heading + "</h1>");
}

void AppendAccessiblePageBottom(TTextLines& L) {
    L.push_back("</main>");
    L.push_back("</body>");
    L.push_back("</html>");
}

// PHP arrays keep the order of insertion, so the order of these calls is the order of the
// summary's links. The keys are the posted names from which the form also builds its ids and its
// isset tests.
void AppendAccessibleProblems(TTextLines& L, const TBuildSettings& S) {
    L.push_back("    // What is wrong with each field, by its name in the form and in the form's order, each");
    L.push_back("    // message saying how to put it right.");
    L.push_back("    $problems = array();");
    AppendFieldChecks(L, "name", "$name", "$name", S.RequireName, "Enter your name", kNameCap,
                      "Shorten your name to");
    AppendFieldChecks(L, "email", "$email", "$email", S.RequireEmail, "Enter your email address", kEmailCap,
                      "Shorten your email address to",
                      "Enter an email address like name@example.com");
    AppendFieldChecks(L, "subject", "$subject1", "$subject1", S.RequireSubject, "Enter a subject", kSubjectCap,
                      "Shorten the subject to");
    // The length is taken from kMessageAsTyped, where a line break is one character: a, CR LF, b
    // counts as 3, not 4. The empty test and the byte test still use $message itself.
    AppendFieldChecks(L, "message", "$message", kMessageAsTyped, S.RequireMessage, "Enter your message",
                      kMessageCap, "Shorten your message to");
    // The options of the error form compare $sendto with their own text, so it has to be set
    // before that form is output.
    if (S.RecipientMode == TRecipientMode::rmChoiceOfAddresses) {
        L.push_back("    // The form shown again keeps the recipient the visitor chose.");
        L.push_back("    $sendto = posted_text('sendto');");
    }
}

void AppendAccessibleFieldProblems(TTextLines& L, const TBuildSettings& S) {
    // The summary takes the focus as the page opens, so that a screen reader reads it first and
    // the keyboard starts from it; each line leads to its field.
    L.push_back(R"html(<section id="problems" aria-labelledby="problems-title" tabindex="-1" autofocus>)html");
    L.push_back(R"html(<h2 id="problems-title">There is a problem</h2>)html");
    L.push_back("<ul>");
    L.push_back("<?php foreach ($problems as $field => $problem) { ?>");
    // The link lands on the control's id, such as #contact-email. Both echoes are unescaped, which
    // fits the fixed keys and messages of AppendFieldChecks; the visitor's own text must not be
    // put into $problems.
    L.push_back(R"php(<li><a href="#contact-<?php echo $field; ?>"><?php echo $problem; ?></a></li>)php");
    L.push_back("<?php } ?>");
    L.push_back("</ul>");
    L.push_back("</section>");
    L.push_back("<p>Correct what is marked below and send your message again. Everything you typed "
                "is still there.</p>");
    AppendAccessibleForm(L, S, TFormUse::fuErrorPage);
}

void AppendAccessibleRefusal(TTextLines& L, const char* What, const char* Instead) {
    L.push_back(std::string("<p>") + What + "</p>");
    L.push_back(std::string("<p>") + Instead + "</p>");
}

// One generated page serves both outcomes: PHP tests $sent in the title, in the heading and around
// the two bodies. The first line closes the PHP code that comes before it in the script.
void AppendAccessibleConfirmationPage(TTextLines& L, const TBuildSettings& S) {
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    L.push_back("?>");
    AppendAccessiblePageTop(
        L,
        R"php(<?php echo $sent ? "Your message was sent" : "Error: your message could not be sent"; ?>)php",
        R"php(<?php echo $sent ? "Thank you, your message was sent" : "Your message could not be sent"; ?>)php");
    L.push_back("<?php if ($sent) { ?>");
    if (Choice) {
        // The recipient by the name the visitor chose, never by its address.
        L.push_back(R"php(<p>It went to <?php echo htmlspecialchars($recipient, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8'); ?>.</p>)php");
    }
    L.push_back("<h2>What happens next</h2>");
    // A required email has its own address check in AppendAccessibleProblems, so the reply line is
    // written without a test. An optional one may be empty or malformed, so the script decides
    // between two paragraphs at run time.
    if (S.RequireEmail) {
        L.push_back(R"php(<p>We will read it and reply to <?php echo htmlspecialchars($email, ENT_QUOTES, 'UTF-8'); ?>. You do not need to send it again.</p>)php");
    } else {
        L.push_back("<?php if (is_address($email)) { ?>");
        L.push_back(R"php(<p>We will read it and reply to <?php echo htmlspecialchars($email, ENT_QUOTES, 'UTF-8'); ?>. You do not need to send it again.</p>)php");
        L.push_back("<?php } else { ?>");
        L.push_back("<p>We will read it. You gave no email address, so we cannot reply to you by "
                    "email. You do not need to send it again.</p>");
        L.push_back("<?php } ?>");
    }
    L.push_back("<?php } else { ?>");
    L.push_back("<p>The web site could not pass your message on to its mail server. Nothing you "
                "wrote caused this.</p>");
    L.push_back("<p>Please try again later. Your message is still in the form below, so you can "
                "send it again or copy it.</p>");
    // The form's error marks use isset, which is false without a warning when $problems was not
    // set, so after a failed send the fields come back filled but unmarked.
    AppendAccessibleForm(L, S, TFormUse::fuErrorPage);
    L.push_back("<?php } ?>");
    AppendAccessiblePageBottom(L);
    L.push_back("");
}

} // namespace brelvanto
