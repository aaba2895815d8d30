/*
 * Writes the pages a visitor meets after posting: the refusals, the list of wrong fields and the
 * confirmation. The first two share one PHP function, error_page(), which prints a frame and calls
 * the closure it is given to print the reasons. AccessibleForm picks the classic or the accessible
 * text at each step. The lines switch back and forth between PHP and HTML, so each piece must
 * begin in the mode the one before it ended in.
 */
#include "ErrorPage.h"

#include "AccessiblePages.h"
#include "BuildSettings.h"

#include <string>

namespace brelvanto {

namespace {

// From <html> to the paragraph that holds the reasons.
void AppendErrorPageTop(TTextLines& L) {
    // Opens the table cell that AppendErrorPageBottom closes after the reasons, so the two have to
    // change together.
    L.push_back("<html>");
    L.push_back("<head>");
    L.push_back("\t<title>Contact email error</title>");
    L.push_back("</head>");
    L.push_back("");
    L.push_back(R"html(<body bgcolor="#ffffff" text="#666666">)html");
    L.push_back("<p>");
    L.push_back(
        R"html(<table border="1" cellpadding="3" cellspacing="0" width="400" bordercolor="#919191" bgcolor="#E6E6E6">)html");
    L.push_back("  <tr>");
    L.push_back(R"html(    <td width="100%">)html");
    L.push_back("\t\t\t<center>");
    L.push_back("\t\t\t<b>There was an error with processing the email.</b><br>");
    L.push_back("\t\t\t<p>");
}

// From the line that says no mail was sent to </html>.
void AppendErrorPageBottom(TTextLines& L) {
    L.push_back("\t\t<p>");
    L.push_back("\t\tEmail message wasn't sent");
    L.push_back("      ");
    L.push_back("    </td>");
    L.push_back("  </tr>");
    L.push_back("</table>");
    L.push_back("</body>");
    L.push_back("</html>");
}

// The lines that say which fields are wrong, between "Errors where:" and the page's bottom.
void AppendFieldProblems(TTextLines& L, const TBuildSettings& S) {
    // The tabs stand in a literal of their own because a raw string would keep \t as two
    // characters; the compiler joins the two.
    L.push_back("\t\t\t" R"html(<font color="#FF0000">Errors where:</font><br>)html");
    L.push_back("\t\t\t<?php");
    if (S.RequireName) {
        L.push_back("\t\t\t\tIf (!filled($name))");
        L.push_back("\t\t\t\t\t" R"php(echo "Name feild is empty<br>";)php");
        L.push_back("\t");
    }
    if (S.RequireEmail) {
        // An empty address gets only the first message, since the else skips the format check. An
        // address that is not required is not checked here at all.
        L.push_back("\t\t\t\tIf (!filled($email)) ");
        L.push_back("\t\t\t\t\t" R"php(echo "Email feild is empty<br>";)php");
        L.push_back("\t\t\t\telse if (!is_address($email))");
        L.push_back("\t\t\t\t\t" R"php(echo "Email address is not valid<br>";)php");
        L.push_back("");
    }
    if (S.RequireSubject) {
        L.push_back("\t\t\t\tif (!filled($subject1)) ");
        L.push_back("\t\t\t\t\t" R"php(echo "Subject feild is empty<br>";)php");
        L.push_back("\t\t");
    }
    if (S.RequireMessage) {
        L.push_back("\t\t\t\tif (!filled($message)) ");
        L.push_back("\t\t\t\t\techo \"Message feild is empty<br>\";\t");
    }
    L.push_back("\t\t\t\tforeach ($too_long as $problem)");
    L.push_back("\t\t\t\t\t" R"php(echo "$problem<br>";)php");
    L.push_back("\t\t\t?>");
}

// The accessible pages' title and heading whenever no message was sent.
constexpr const char* kNotSentTitle = "Error: your message was not sent";
constexpr const char* kNotSentHeading = "Your message was not sent";

} // namespace

void AppendErrorPageFunction(TTextLines& L, const TBuildSettings& S) {
    L.push_back("// The error page, for the missing fields and for every refusal alike, so that a");
    L.push_back("// visitor meets one page whatever went wrong. $reasons prints what it was.");
    L.push_back("function error_page($reasons) {");
    // Leaving PHP inside the function body prints nothing yet: the HTML comes out when
    // error_page() is called, with the closure's output between top and bottom.
    L.push_back("?>");
    if (S.AccessibleForm) {
        AppendAccessiblePageTop(L, kNotSentTitle, kNotSentHeading);
    } else {
        AppendErrorPageTop(L);
    }
    L.push_back("<?php");
    L.push_back("    $reasons();");
    L.push_back("?>");
    if (S.AccessibleForm) {
        AppendAccessiblePageBottom(L);
    } else {
        AppendErrorPageBottom(L);
    }
    L.push_back("<?php");
    L.push_back("}");
}

// These lines hold no condition and end in exit, so the caller has to place them inside a PHP
// block of its own; elsewhere they would stop every post.
void AppendRefusal(TTextLines& L, const TBuildSettings& S, const TRefusal& R) {
    // The status goes before the page, because PHP cannot change it once output has been sent. A
    // Status of 429 becomes http_response_code(429).
    L.push_back(std::string("    http_response_code(") + R.Status + ");");
    L.push_back("    error_page(function () {");
    L.push_back("?>");
    if (S.AccessibleForm) {
        AppendAccessibleRefusal(L, R.WhatHappened, R.WhatToDo);
    } else {
        L.push_back(std::string("\t\t\t" R"html(<font color="#FF0000">)html") + R.Reason + "</font><br>");
        L.push_back(std::string("\t\t\t") + R.Advice);
    }
    L.push_back("<?php");
    L.push_back("    });");
    L.push_back("    exit;");
}

void AppendConfirmationPage(TTextLines& L, const TBuildSettings& S) {
    if (S.AccessibleForm) {
        AppendAccessibleConfirmationPage(L, S);
        return;
    }
    L.push_back("?>");
    L.push_back("");
    L.push_back("<html>");
    L.push_back("<head>");
    L.push_back(R"php(<title><?php echo $sent ? "Email Sent" : "Email not sent"; ?></title>)php");
    L.push_back("</head>");
    L.push_back(R"html(<body bgcolor="#ffffff" text="#666666">)html");
    L.push_back("");
    L.push_back("<p>&nbsp;</p>");
    L.push_back("<center>");
    L.push_back(
        R"html(<table border="1" cellpadding="3" cellspacing="0" width="400" bordercolor="#919191" bgcolor="#E6E6E6">)html");
    L.push_back("  <tr>");
    L.push_back(R"html(    <td width="100%">)html");
    // The page never shows an address, which would defeat offering names instead: in a choice
    // it names the chosen entry, else the sentence ends after "sent".
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    // Choice is settled when the script is built, $sent when it runs. For the entry Sales the
    // sentence ends in "sent to: Sales"; with a single address $recipient is not mentioned.
    L.push_back(
        std::string(R"php(      <p><center><b><font color="#000000"><?php echo $sent ? )php") +
        (Choice ? R"php("Email was sucesfully sent to: " . htmlspecialchars($recipient))php"
                : R"php("Email was sucesfully sent")php") +
        R"php( : "The email could not be sent. Please try again later."; ?></font></b></center><p>)php");
    L.push_back("      <b>Subject:</b> <?php echo htmlspecialchars($subject1); ?><br>");
    L.push_back("      <b>From:</b> <?php echo htmlspecialchars($email); ?> <br>");
    L.push_back("      <b>Message:</b> <br>");
    // Escaping comes first and nl2br second; the other way round, the br tags it adds would be
    // escaped too and show as text.
    L.push_back("      <?php echo nl2br(htmlspecialchars($message)); ?>");
    L.push_back("      ");
    L.push_back("    </td>");
    L.push_back("  </tr>");
    L.push_back("</table>");
    L.push_back("");
    L.push_back("</body>");
    L.push_back("</html>");
    L.push_back("");
}

void AppendMissingFieldsPage(TTextLines& L, const TBuildSettings& S) {
    // The text before this has to end in HTML, as the classic confirmation page does; PHP is
    // reopened to close an if block and begin its else.
    L.push_back("<?php");
    L.push_back("} else {");
    if (S.AccessibleForm) {
        // Comes before the error_page() call because a PHP closure copies its use variables when
        // it is created; a value set later would not reach the page.
        AppendAccessibleProblems(L, S);
    }
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    // A PHP closure sees only the outer variables it lists, so a variable newly read by the field
    // checks must be added here. The classic page gets $too_long, the accessible one $problems,
    // with $sendto as well when there is a choice of addresses.
    L.push_back(!S.AccessibleForm ? "    error_page(function () use ($name, $email, $subject1, $message, $too_long) {"
                : Choice ? "    error_page(function () use ($name, $email, $subject1, $message, $problems, $sendto) {"
                         : "    error_page(function () use ($name, $email, $subject1, $message, $problems) {");
    L.push_back("?>");
    if (S.AccessibleForm) {
        AppendAccessibleFieldProblems(L, S);
    } else {
        AppendFieldProblems(L, S);
    }
    L.push_back("<?php");
    L.push_back("    });");
    L.push_back("}");
    L.push_back("?>");
}

} // namespace brelvanto
