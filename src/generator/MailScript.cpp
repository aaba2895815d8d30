#include "MailScript.h"

#include "Escaping.h"

namespace brelvanto {

namespace {

// The test that decides between sending and the error page: the first required field is
// compared with "", every further one is tested for being true in PHP's sense.
std::string ConditionLine(const TBuildSettings& S) {
    std::string Pieces;
    auto Add = [&Pieces](bool Required, const char* Field) {
        if (!Required) {
            return;
        }
        if (Pieces.empty()) {
            Pieces += std::string("$_POST['") + Field + "'] != \"\"";
        } else {
            Pieces += std::string(" && $_POST['") + Field + "']";
        }
    };
    Add(S.RequireName, "name");
    Add(S.RequireEmail, "email");
    Add(S.RequireSubject, "subject");
    Add(S.RequireMessage, "message");
    return "if (" + Pieces + ") {";
}

// The recipient lines are assembled in one string each: a list can hold thousands of them.
std::string AddressLine(const std::string& Address, const char* Indent) {
    std::string Line;
    Line.reserve(Address.size() + 16);
    Line += Indent;
    Line += "$to=\"";
    AppendPhpDoubleQuoted(Line, Address);
    Line += "\";";
    return Line;
}

// A browser posts an option's text with its whitespace collapsed, so the case label must hold
// the name in that same form to ever match. The comparison is strict: switch on the posted
// text itself would compare two numeric strings as numbers, and "01" or "1e0" would reach
// the entry named "1".
std::string CaseLine(const std::string& Name) {
    const std::string Posted = PostedOptionText(Name);
    std::string Line;
    Line.reserve(Posted.size() + 40);
    Line += "case $_POST['sendto'] === \"";
    AppendPhpDoubleQuoted(Line, Posted);
    Line += "\":";
    return Line;
}

} // namespace

TTextLines BuildMailScript(const TBuildSettings& S) {
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    TTextLines L;
    L.reserve(120 + 3 * (Choice ? S.Recipients.size() : 0));

    L.push_back("<?php");
    // The posted fields are read before the test so that the error page below can name the
    // fields that were left empty.
    L.push_back("$name=$_POST['name'];");
    L.push_back("$email=$_POST['email'];");
    L.push_back("$subject1=$_POST['subject'];");
    L.push_back("$message=$_POST['message'];");
    L.push_back("$name=str_replace(array(\"\\r\", \"\\n\"), \"\", $name); "
                "$email=str_replace(array(\"\\r\", \"\\n\"), \"\", $email); "
                "$subject1=str_replace(array(\"\\r\", \"\\n\"), \"\", $subject1);");
    L.push_back(ConditionLine(S));
    L.push_back("$ip=$_SERVER[\"REMOTE_ADDR\"];");
    L.push_back("$host = gethostbyaddr($_SERVER['REMOTE_ADDR']);");
    L.push_back("$host = $ip.\".\".$host;");
    L.push_back("$mon=date('m');");
    L.push_back("$day=date('j');");
    L.push_back("$year=date('y');");
    L.push_back("$hour=date('g');");
    L.push_back("$min=date('i');");
    L.push_back("$sec=date('s');");
    L.push_back("$hour=$hour-2;");
    L.push_back("if($hour<=0) { $hour+=12; }");
    L.push_back("$ts = \"$hour:$min:$sec on $day/$mon/$year\";");
    L.push_back("");
    L.push_back("");
    if (Choice) {
        L.push_back("switch (true)");
        L.push_back("{");
        for (const TRecipient& R : S.Recipients) {
            L.push_back(CaseLine(R.Name));
            L.push_back(AddressLine(R.Address, "  "));
            L.push_back("  break;");
        }
        L.push_back("default:");
        L.push_back(AddressLine(S.Recipients.front().Address, "  "));
        L.push_back("}");
        L.push_back(" ");
    } else {
        L.push_back(AddressLine(S.SingleAddress, ""));
    }
    L.push_back("$subject=\"" + PhpDoubleQuoted(S.SubjectPrefix) + "\".\" $subject1\";");
    L.push_back("");
    L.push_back("$body=\"");
    L.push_back("Message from: $name");
    L.push_back("Subject: $subject1");
    L.push_back("E-mail: $email");
    L.push_back("");
    L.push_back("Message: ");
    L.push_back("$message");
    L.push_back("");
    L.push_back("Host: $host");
    L.push_back("Time: $ts\";");
    L.push_back("");
    // Reply-To, not From: a From header with the visitor's own domain fails DMARC checks.
    L.push_back("$email = \"Reply-To: $name <$email>\";");
    L.push_back("$sent = mail($to, $subject, $body, $email);");
    L.push_back("?>");
    L.push_back("");
    L.push_back("<html>");
    L.push_back("<head>");
    L.push_back("<title><?php echo $sent ? \"Email Sent\" : \"Email not sent\"; ?></title>");
    L.push_back("</head>");
    L.push_back("<body bgcolor=\"#ffffff\" text=\"#666666\">");
    L.push_back("");
    L.push_back("<p>&nbsp;</p>");
    L.push_back("<center>");
    L.push_back("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"400\" "
                "bordercolor=\"#919191\" bgcolor=\"#E6E6E6\">");
    L.push_back("  <tr>");
    L.push_back("    <td width=\"100%\">");
    L.push_back("      <p><center><b><font color=\"#000000\"><?php echo $sent ? "
                "\"Email was sucesfully sent to: $to\" : "
                "\"The email could not be sent. Please try again later.\"; "
                "?></font></b></center><p>");
    L.push_back("      <b>Subject:</b> <?php echo htmlspecialchars($subject1); ?><br>");
    L.push_back("      <b>From:</b> <?php echo htmlspecialchars($_POST['email']); ?> <br>");
    L.push_back("      <b>Message:</b> <br>");
    L.push_back("      <?php echo nl2br(htmlspecialchars($message)); ?>");
    L.push_back("      ");
    L.push_back("    </td>");
    L.push_back("  </tr>");
    L.push_back("</table>");
    L.push_back("");
    L.push_back("</body>");
    L.push_back("</html>");
    L.push_back("");
    L.push_back("<?php");
    L.push_back("} else {");
    L.push_back("?>");
    L.push_back("");
    L.push_back("<html>");
    L.push_back("<head>");
    L.push_back("\t<title>Contact email error</title>");
    L.push_back("</head>");
    L.push_back("");
    L.push_back("<body bgcolor=\"#ffffff\" text=\"#666666\">");
    L.push_back("<p>");
    L.push_back("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"400\" "
                "bordercolor=\"#919191\" bgcolor=\"#E6E6E6\">");
    L.push_back("  <tr>");
    L.push_back("    <td width=\"100%\">");
    L.push_back("\t\t\t<center>");
    L.push_back("\t\t\t<b>There was an error with processing the email.</b><br>");
    L.push_back("\t\t\t<p>");
    L.push_back("\t\t\t<font color=\"#FF0000\">Errors where:</font><br>");
    L.push_back("\t\t\t<?php");
    if (S.RequireName) {
        L.push_back("\t\t\t\tIf ($name == \"\")");
        L.push_back("\t\t\t\t\techo \"Name feild is empty<br>\";");
        L.push_back("\t");
    }
    if (S.RequireEmail) {
        L.push_back("\t\t\t\tIf ($email == \"\") ");
        L.push_back("\t\t\t\t\techo \"Email feild is empty<br>\";");
        L.push_back("");
    }
    if (S.RequireSubject) {
        L.push_back("\t\t\t\tif ($subject1 == \"\") ");
        L.push_back("\t\t\t\t\techo \"Subject feild is empty<br>\";");
        L.push_back("\t\t");
    }
    if (S.RequireMessage) {
        L.push_back("\t\t\t\tif ($message == \"\") ");
        L.push_back("\t\t\t\t\techo \"Message feild is empty<br>\";\t");
    }
    L.push_back("\t\t\t?>");
    L.push_back("\t\t<p>");
    L.push_back("\t\tEmail message wasn't sent");
    L.push_back("      ");
    L.push_back("    </td>");
    L.push_back("  </tr>");
    L.push_back("</table>");
    L.push_back("</body>");
    L.push_back("</html>");
    L.push_back("");
    L.push_back("<?php");
    L.push_back("}");
    L.push_back("?>");
    return L;
}

} // namespace brelvanto
