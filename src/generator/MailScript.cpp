#include "MailScript.h"

#include "ErrorPage.h"
#include "Escaping.h"
#include "Protection.h"

namespace brelvanto {

namespace {

// The longest value of each field that the script accepts, in characters. No honest visitor
// comes near them; beyond them mail servers refuse the headers, or a single message floods the
// owner's mailbox. README lists them.
constexpr int kNameCap = 200;
constexpr int kEmailCap = 254; // the longest address SMTP can carry
constexpr int kSubjectCap = 300;
constexpr int kMessageCap = 50000;

// The test that decides between sending and the error page, the same test the error page
// names the fields by: a required field must hold something other than white space, and a
// required email must be one address; no field may be longer than its cap.
std::string ConditionLine(const TBuildSettings& S) {
    std::string Pieces;
    auto Add = [&Pieces](bool Required, const char* Test) {
        if (Required) {
            Pieces += Pieces.empty() ? "" : " && ";
            Pieces += Test;
        }
    };
    Add(S.RequireName, "filled($name)");
    Add(S.RequireEmail, "is_address($email)");
    Add(S.RequireSubject, "filled($subject1)");
    Add(S.RequireMessage, "filled($message)");
    return SendingCondition(S, Pieces + " && !$too_long");
}

std::string CapLine(const char* Variable, int Cap, const char* What) {
    const std::string Number = std::to_string(Cap);
    return std::string("if (characters(") + Variable + ") > " + Number + ") { $too_long[] = \"" +
           What + " is longer than " + Number + " characters\"; }";
}

// The recipient lines are assembled in one string each: a list can hold thousands of them.
// A script that keeps copies also notes which recipient was chosen, by the entry's name.
std::string AddressLine(const std::string& Address, const char* Indent,
                        const std::string* KeptName = nullptr) {
    std::string Line;
    Line.reserve(Address.size() + 16);
    Line += Indent;
    Line += "$to=\"";
    AppendPhpDoubleQuoted(Line, Address);
    Line += "\";";
    if (KeptName != nullptr) {
        Line += " $recipient=\"";
        AppendPhpDoubleQuoted(Line, *KeptName);
        Line += "\";";
    }
    return Line;
}

// A browser posts an option's text with its whitespace collapsed, so the case label must hold
// the name in that same form to ever match. The comparison is strict: switch on the posted
// text itself would compare two numeric strings as numbers, and "01" or "1e0" would reach
// the entry named "1". The posted text is read as every other field is.
std::string CaseLine(const std::string& Name) {
    const std::string Posted = PostedOptionText(Name);
    std::string Line;
    Line.reserve(Posted.size() + 40);
    Line += "case $sendto === \"";
    AppendPhpDoubleQuoted(Line, Posted);
    Line += "\":";
    return Line;
}

} // namespace

TTextLines BuildMailScript(const TBuildSettings& S) {
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    const bool Keep = !S.CopyFile.empty();
    const bool Sender = !S.SenderAddress.empty();
    // The two values that stand more than once in the script, quoted once.
    const std::string SenderText = Sender ? PhpDoubleQuoted(S.SenderAddress) : "";
    const std::string CopyPath = Keep ? PhpDoubleQuoted(S.CopyFile) : "";
    TTextLines L;
    L.reserve(120 + 3 * (Choice ? S.Recipients.size() : 0));

    L.push_back("<?php");
    // Functions that every PHP has do the work: no mbstring, which many hosts lack.
    // A field that is missing or is not a string (a bot's name[]=) reads as empty; bytes that
    // are not UTF-8 become U+FFFD; control characters other than tab, CR and LF are dropped.
    L.push_back("function posted_text($field) {");
    L.push_back("    if (!isset($_POST[$field]) || !is_string($_POST[$field])) {");
    L.push_back("        return \"\";");
    L.push_back("    }");
    L.push_back("    $text = $_POST[$field];");
    L.push_back("    if (preg_match('//u', $text) !== 1) {");
    L.push_back(
        R"php(        $text = (string) preg_replace_callback('/(?:[\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2}){1,50}+|[\x80-\xFF]/', function ($m) { return strlen($m[0]) == 1 && ord($m[0]) > 127 ? "\u{FFFD}" : $m[0]; }, $text);)php");
    L.push_back("    }");
    L.push_back(
        R"php(    return (string) preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F\x7F]|\xC2[\x80-\x9F]/', "", $text);)php");
    L.push_back("}");
    L.push_back("function filled($text) {");
    L.push_back(R"php(    return preg_match('/\S/u', $text) === 1;)php");
    L.push_back("}");
    L.push_back("function characters($text) {");
    // UTF-8 bytes 80 to BF continue a character; every other byte starts one.
    L.push_back("    return strlen($text) - array_sum(array_slice(count_chars($text), 128, 64));");
    L.push_back("}");
    L.push_back("function is_address($text) {");
    L.push_back("    return filter_var($text, FILTER_VALIDATE_EMAIL) !== false;");
    L.push_back("}");
    // Plain printable ASCII stays as it is; anything else becomes RFC 2047 encoded-words of at
    // most 75 characters, cut between characters, on lines of at most 76. $used is what the
    // header's name takes of the first line. "=?" is encoded too, so that a visitor's text
    // never reads as an encoded-word of its own.
    L.push_back("function header_text($text, $used) {");
    L.push_back(
        R"php(    if (preg_match('/^[\x20-\x7E]*$/', $text) && strpos($text, "=?") === false) {)php");
    L.push_back("        return $text;");
    L.push_back("    }");
    L.push_back("    $words = array();");
    L.push_back("    $word = \"\";");
    L.push_back("    $room = 76 - $used;");
    L.push_back("    preg_match_all('/./su', $text, $characters);");
    L.push_back("    foreach ($characters[0] as $character) {");
    L.push_back(
        "        if ($word !== \"\" && 12 + 4 * ceil((strlen($word) + strlen($character)) / 3) > "
        "$room) {");
    L.push_back("            $words[] = \"=?UTF-8?B?\" . base64_encode($word) . \"?=\";");
    L.push_back("            $word = \"\";");
    L.push_back("            $room = 75;");
    L.push_back("        }");
    L.push_back("        $word .= $character;");
    L.push_back("    }");
    L.push_back("    $words[] = \"=?UTF-8?B?\" . base64_encode($word) . \"?=\";");
    L.push_back("    return implode(\"\\r\\n \", $words);");
    L.push_back("}");
    // The visitor's reply address, only when the email is one address. The name can never add
    // or change an address: it is a run of plain words, a quoted-string or encoded-words.
    L.push_back("function reply_to($name, $address) {");
    L.push_back("    if (!is_address($address)) {");
    L.push_back("        return \"\";");
    L.push_back("    }");
    L.push_back("    if ($name === \"\") {");
    L.push_back("        return \"Reply-To: <$address>\\r\\n\";");
    L.push_back("    }");
    L.push_back(R"php(    $word = "[A-Za-z0-9!#$%&'*+\/=?^_`{|}~-]+";)php");
    L.push_back(
        R"php(    if (preg_match("/^$word( $word)*$/", $name) && strpos($name, "=?") === false) {)php");
    L.push_back("        return \"Reply-To: $name <$address>\\r\\n\";");
    L.push_back("    }");
    L.push_back(
        R"php(    if (preg_match('/^[\x20-\x7E]*$/', $name) && strpos($name, "=?") === false) {)php");
    L.push_back(
        R"php(        return "Reply-To: \"" . addcslashes($name, "\"\\") . "\" <$address>\r\n";)php");
    L.push_back("    }");
    L.push_back(
        "    return \"Reply-To: \" . header_text($name, 10) . \"\\r\\n <$address>\\r\\n\";");
    L.push_back("}");
    if (Keep) {
        // One JSON line appended under an exclusive lock, in one write, so that lines of posts
        // that come at the same time never mix. A copy that cannot be kept costs the copy and
        // one line in the error log, never the mail. A relative path is taken from the
        // script's folder, not from wherever the server runs PHP.
        L.push_back("function keep_copy($path, $record) {");
        L.push_back(R"php(    if (!preg_match('~^(/|\\\\|[A-Za-z]:[\\\\/])~', $path)) {)php");
        L.push_back("        $path = __DIR__ . \"/\" . $path;");
        L.push_back("    }");
        // A recipient's name given on the command line may hold bytes that are not UTF-8; they
        // must not cost the whole line.
        L.push_back(
            "    $line = json_encode($record, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | "
            "JSON_INVALID_UTF8_SUBSTITUTE) . \"\\n\";");
        L.push_back("    $file = @fopen($path, \"ab\");");
        L.push_back("    if ($file === false) {");
        L.push_back("        $error = error_get_last();");
        L.push_back("        error_log(\"Contact form: cannot keep a copy in $path: \" . ($error ? "
                    "$error[\"message\"] : \"it does not open\"));");
        L.push_back("        return false;");
        L.push_back("    }");
        L.push_back(
            "    $kept = flock($file, LOCK_EX) && @fwrite($file, $line) === strlen($line);");
        L.push_back("    fclose($file);");
        L.push_back("    if (!$kept) {");
        L.push_back(
            "        error_log(\"Contact form: cannot keep a copy in $path: the file takes no "
            "more\");");
        L.push_back("    }");
        L.push_back("    return $kept;");
        L.push_back("}");
    }
    AppendEarlyChecks(L, S);
    // The posted fields are read before the test so that the error page below can name the
    // fields that were left empty.
    L.push_back("$name=posted_text('name');");
    L.push_back("$email=posted_text('email');");
    L.push_back("$subject1=posted_text('subject');");
    L.push_back("$message=posted_text('message');");
    L.push_back("$name=str_replace(array(\"\\r\", \"\\n\"), \"\", $name); "
                "$email=trim(str_replace(array(\"\\r\", \"\\n\"), \"\", $email)); "
                "$subject1=str_replace(array(\"\\r\", \"\\n\"), \"\", $subject1); "
                "$message=preg_replace('/\\r\\n?|\\n/', \"\\r\\n\", $message);");
    L.push_back("$too_long=array();");
    L.push_back(CapLine("$name", kNameCap, "Name"));
    L.push_back(CapLine("$email", kEmailCap, "Email address"));
    L.push_back(CapLine("$subject1", kSubjectCap, "Subject"));
    L.push_back(CapLine("$message", kMessageCap, "Message"));
    L.push_back(ConditionLine(S));
    AppendFloodLimit(L, S);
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
        L.push_back("$sendto=posted_text('sendto');");
        L.push_back("switch (true)");
        L.push_back("{");
        for (const TRecipient& R : S.Recipients) {
            L.push_back(CaseLine(R.Name));
            L.push_back(AddressLine(R.Address, "  ", Keep ? &R.Name : nullptr));
            L.push_back("  break;");
        }
        L.push_back("default:");
        const TRecipient& First = S.Recipients.front();
        L.push_back(AddressLine(First.Address, "  ", Keep ? &First.Name : nullptr));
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
    // The body goes as it is when every line fits the 998 octets mail allows, else encoded.
    L.push_back("$headers = reply_to($name, $email) . \"MIME-Version: 1.0\\r\\nContent-Type: "
                "text/plain; charset=UTF-8\\r\\nContent-Transfer-Encoding: \";");
    L.push_back(
        R"php(if (preg_match('/[^\r\n]{999}/', $body)) { $headers .= "quoted-printable"; $body = quoted_printable_encode($body); } else { $headers .= "8bit"; })php");
    if (Sender) {
        // The site's own address sends, envelope included, so that SPF and DMARC align and
        // bounces come back to it; the visitor stays in Reply-To.
        L.push_back("$headers = \"From: " + SenderText + "\\r\\n\" . $headers;");
    }
    if (Keep) {
        L.push_back("$copy = array(\"id\" => bin2hex(random_bytes(8)), \"time\" => "
                    "gmdate(\"Y-m-d\\TH:i:s\\Z\"), \"ip\" => $ip, \"recipient\" => " +
                    std::string(Choice ? "$recipient" : "null") +
                    ", \"to\" => $to, \"name\" => $name, \"email\" => $email, \"subject\" => "
                    "$subject1, \"message\" => $message);");
        // A post the bot trap caught is answered as if sent, and kept nowhere.
        L.push_back(std::string("$kept = ") + (S.BotTrap ? "!$trapped && " : "") + "keep_copy(\"" +
                    CopyPath + "\", $copy);");
    }
    const std::string EnvelopeSender =
        Sender ? ", \"-f\" . escapeshellarg(\"" + SenderText + "\")" : "";
    L.push_back("$sent = " +
                SendCall(S, "function_exists('mail') && mail($to, header_text($subject, "
                            "9), $body, $headers" +
                                EnvelopeSender + ");"));
    L.push_back("if (!$sent) { error_log(\"Contact form: the mail to $to could not be sent\"); }");
    if (Keep) {
        L.push_back("if ($kept) { keep_copy(\"" + CopyPath +
                    "\", array(\"id\" => $copy[\"id\"], \"sent\" => $sent)); }");
    }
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
                "\"Email was sucesfully sent to: \" . htmlspecialchars($to) : "
                "\"The email could not be sent. Please try again later.\"; "
                "?></font></b></center><p>");
    L.push_back("      <b>Subject:</b> <?php echo htmlspecialchars($subject1); ?><br>");
    L.push_back("      <b>From:</b> <?php echo htmlspecialchars($email); ?> <br>");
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
    AppendErrorPageTop(L);
    L.push_back("\t\t\t<font color=\"#FF0000\">Errors where:</font><br>");
    L.push_back("\t\t\t<?php");
    if (S.RequireName) {
        L.push_back("\t\t\t\tIf (!filled($name))");
        L.push_back("\t\t\t\t\techo \"Name feild is empty<br>\";");
        L.push_back("\t");
    }
    if (S.RequireEmail) {
        L.push_back("\t\t\t\tIf (!filled($email)) ");
        L.push_back("\t\t\t\t\techo \"Email feild is empty<br>\";");
        L.push_back("\t\t\t\telse if (!is_address($email))");
        L.push_back("\t\t\t\t\techo \"Email address is not valid<br>\";");
        L.push_back("");
    }
    if (S.RequireSubject) {
        L.push_back("\t\t\t\tif (!filled($subject1)) ");
        L.push_back("\t\t\t\t\techo \"Subject feild is empty<br>\";");
        L.push_back("\t\t");
    }
    if (S.RequireMessage) {
        L.push_back("\t\t\t\tif (!filled($message)) ");
        L.push_back("\t\t\t\t\techo \"Message feild is empty<br>\";\t");
    }
    L.push_back("\t\t\t\tforeach ($too_long as $problem)");
    L.push_back("\t\t\t\t\techo \"$problem<br>\";");
    L.push_back("\t\t\t?>");
    AppendErrorPageBottom(L);
    L.push_back("");
    L.push_back("<?php");
    L.push_back("}");
    L.push_back("?>");
    return L;
}

} // namespace brelvanto
