/*
 * Writes the PHP that sends a visitor's message into the script being built.
 * AppendDeliveryFunctions puts down the helper functions and AppendSend the statements that call
 * them, so both need the same settings. A feature that is off is left out when the script is
 * built, while $trapped, $kept and $sent are weighed when it runs. Whichever way the mail goes,
 * its outcome lands in $sent, which the copy's result line then records.
 */
#include "Delivery.h"

#include "BuildSettings.h"
#include "Escaping.h"
#include "SmtpClient.h"

#include <string>

namespace brelvanto {

namespace {

// The settings of the mail server, in one PHP array; the password stays in the credentials
// file, which the array names.
std::string SmtpSettingsLine(const TBuildSettings& S) {
    // Plain text wins over the port: with SmtpPlainText set, even 465 gives "plain". Otherwise 465
    // gives "tls" and any other port, such as 587 or 2525, gives "starttls".
    const char* Security = S.SmtpPlainText                        ? "plain"
                           : S.SmtpPort == kSmtpImplicitTlsPort ? "tls"
                                                                : "starttls";
    const std::string Domain = S.SenderAddress.substr(S.SenderAddress.find('@') + 1);
    return R"php($smtp = array("host" => ")php" + PhpDoubleQuoted(S.SmtpHost) +
           R"php(", "port" => )php" + std::to_string(S.SmtpPort) + R"php(, "security" => ")php" +
           Security + R"php(", "login" => ")php" + PhpDoubleQuoted(S.SmtpLogin) +
           R"php(", "credentials" => ")php" + PhpDoubleQuoted(S.SmtpCredentialsPath) +
           R"php(", "ca" => ")php" + PhpDoubleQuoted(S.SmtpCaFile) + R"php(", "sender" => ")php" +
           PhpDoubleQuoted(S.SenderAddress) + R"php(", "domain" => ")php" +
           PhpDoubleQuoted(Domain) + R"php(");)php";
}

// The mail through PHP's mail(), with the site's sender as sendmail's -f when one is set.
void AppendMailSend(TTextLines& L, const TBuildSettings& S, const std::string& SenderText) {
    const std::string Mail =
        "function_exists('mail') && mail($to, header_text($subject, 9), $body, $headers" +
        (SenderText.empty() ? std::string() : R"php(, "-f)php" + SenderText + "\"") + ")";
    L.push_back("// One mail through PHP's mail(), that is the server's sendmail. When PHP has no mail(),");
    L.push_back("// or the send fails, the visitor reads that it could not be sent, and the error log");
    L.push_back("// names the recipient, never the visitor's text.");
    if (S.BotTrap) {
        L.push_back("// A post the trap caught is answered as if sent, and nothing goes out.");
        L.push_back("$sent = ($trapped || (" + Mail + "));");
    } else {
        L.push_back("$sent = (" + Mail + ");");
    }
    L.push_back("if (!$sent) {");
    L.push_back(R"php(    log_line("Contact form: the mail to $to could not be sent");)php");
    L.push_back("}");
}

// The mail through the site's mail server; smtp_send() logs a failure itself.
void AppendSmtpSend(TTextLines& L, const TBuildSettings& S) {
    const std::string Send = "smtp_send($smtp, $to, header_text($subject, 9), $body, $headers)";
    L.push_back("// One mail through the site's own mail server, which SPF and DKIM vouch for. When it");
    L.push_back("// fails, the visitor reads that it could not be sent, and the error log says why.");
    L.push_back(SmtpSettingsLine(S));
    if (S.BotTrap) {
        L.push_back("// A post the trap caught is answered as if sent, and nothing goes out.");
        L.push_back("$sent = ($trapped || " + Send + ");");
    } else {
        L.push_back("$sent = " + Send + ";");
    }
}

} // namespace

// server_path() is written when either feature is on, and only once when both are, because PHP
// refuses to declare a function twice.
void AppendDeliveryFunctions(TTextLines& L, const TBuildSettings& S) {
    if (!S.SmtpHost.empty() || !S.CopyFile.empty()) {
        L.push_back("// A path on the server: a relative one counts from the script's folder, not from");
        L.push_back("// wherever the server runs PHP.");
        L.push_back("function server_path($path) {");
        // Paths starting with a slash, a backslash or a drive such as C:/ stay as they are;
        // data/copy.txt gets the script's folder in front. Four backslashes here reach the pattern
        // as two, which match one.
        L.push_back(R"php(    if (!preg_match('~^(/|\\\\|[A-Za-z]:[\\\\/])~', $path)) {)php");
        L.push_back(R"php(        $path = __DIR__ . "/" . $path;)php");
        L.push_back("    }");
        L.push_back("    return $path;");
        L.push_back("}");
    }
    if (!S.SmtpHost.empty()) {
        AppendSmtpClient(L);
    }
    if (S.CopyFile.empty()) {
        return;
    }
    L.push_back("// The kept copy: one JSON line appended under an exclusive lock, in one write, so that");
    L.push_back("// the lines of posts that arrive together never mix. The file holds every visitor's");
    L.push_back("// message, so a new one is this account's alone (0600). A write the disk cuts short is");
    L.push_back("// taken back, so that the file always reads line by line. A copy that cannot be kept");
    L.push_back("// costs the copy and one line in the error log, never the mail. Bytes that are not UTF-8");
    L.push_back("// (a recipient's name given on the command line) are replaced rather than cost the whole");
    L.push_back("// line. Without flock, which some hosts disable, the line goes in unlocked. The file is");
    L.push_back("// opened once, on the first line, into $file; a post's later line goes through it too.");
    L.push_back("function keep_copy($path, $record, &$file) {");
    L.push_back("    $path = server_path($path);");
    // json_encode escapes line breaks in the visitor's text, so the closing \n is the only real
    // one. Without the substitute flag, one bad byte would make it return false and leave a blank
    // line.
    L.push_back(R"php(    $line = json_encode($record, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE) . "\n";)php");
    L.push_back("    if (!$file) {");
    // Looked up before fopen, because mode "ab" creates a missing file.
    L.push_back("        $new = !file_exists($path);");
    // PHP creates files as 0666, which the mask 0077 cuts to 0600. The mask belongs to the whole
    // process, so the old one is put back right after fopen, opened or not. Where umask() is
    // disabled, the chmod below sets the mode.
    L.push_back("        $umask = (function_exists('umask') ? umask(0077) : null);");
    L.push_back(R"php(        $file = @fopen($path, "ab");)php");
    L.push_back("        if ($umask !== null) {");
    L.push_back("            umask($umask);");
    L.push_back("        }");
    L.push_back("        if ($file === false) {");
    L.push_back("            $error = error_get_last();");
    L.push_back(R"php(            $reason = ($error ? $error["message"] : "it does not open");)php");
    L.push_back(R"php(            log_line("Contact form: cannot keep a copy in $path: $reason");)php");
    L.push_back("            return false;");
    L.push_back("        }");
    L.push_back("        if ($new) {");
    L.push_back("            @chmod($path, 0600);");
    L.push_back("        }");
    L.push_back("    }");
    L.push_back("    $locked = (function_exists('flock') && flock($file, LOCK_EX));");
    // Read once the lock is held, so that the size counts the lines other posts have just added.
    L.push_back(R"php(    $size = fstat($file)["size"];)php");
    // fwrite can write less than asked: 120 bytes of 200 fail the comparison, and a file that held
    // 1000 bytes is cut from 1120 back to 1000. The flush comes before the unlock, so the next
    // post finds the whole line in place.
    L.push_back("    $kept = (@fwrite($file, $line) === strlen($line) && fflush($file));");
    L.push_back("    if (!$kept) {");
    L.push_back("        @ftruncate($file, $size);");
    L.push_back(R"php(        log_line("Contact form: cannot keep a copy in $path: the file takes no more");)php");
    L.push_back("    }");
    L.push_back("    if ($locked) {");
    L.push_back("        flock($file, LOCK_UN);");
    L.push_back("    }");
    L.push_back("    return $kept;");
    L.push_back("}");
}

void AppendSend(TTextLines& L, const TBuildSettings& S) {
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    const bool Sender = !S.SenderAddress.empty();
    const bool Keep = !S.CopyFile.empty();
    // The two values that stand more than once in the script, quoted once.
    const std::string SenderText = Sender ? PhpDoubleQuoted(S.SenderAddress) : "";
    const std::string CopyPath = Keep ? PhpDoubleQuoted(S.CopyFile) : "";

    if (Sender && !S.SmtpHost.empty()) {
        L.push_back("// The site's own address sends, envelope included (MAIL FROM), so that SPF and");
        L.push_back("// DMARC align and bounces come back to it; the visitor stays in Reply-To.");
    } else if (Sender) {
        L.push_back("// The site's own address sends, envelope included (sendmail's -f), so that SPF and");
        L.push_back("// DMARC align and bounces come back to it; the visitor stays in Reply-To. The address");
        L.push_back("// was checked to be a plain one when the script was built, so -f takes it as it stands,");
        L.push_back("// with no escapeshellarg(), which hardened hosts disable.");
    }
    if (Sender) {
        // The raw literal keeps \r\n as typed, so it is PHP that makes the line break ending the
        // From line.
        L.push_back(R"php($headers = "From: )php" + SenderText + R"php(\r\n" . $headers;)php");
    }
    if (Keep) {
        L.push_back("// The copy is kept before the mail goes, so that a failed send loses nothing; its");
        L.push_back("// result follows on a line of its own. Its id comes from random_bytes(), or, where a");
        L.push_back("// host disables that, from uniqid().");
        // Either way the id has 16 hex digits: 8 random bytes through bin2hex, or a sha1 cut
        // short. gmdate gives UTC, and the backslashes keep T and Z as plain letters. With a
        // single address, recipient is null, so message records have the same keys in both modes.
        L.push_back(
            R"php($copy = array("id" => (function_exists('random_bytes') ? bin2hex(random_bytes(8)) : substr(sha1(uniqid("", true)), 0, 16)), "time" => gmdate("Y-m-d\TH:i:s\Z"), "ip" => $ip, "recipient" => )php" +
            std::string(Choice ? "$recipient" : "null") +
            R"php(, "to" => $to, "name" => $name, "email" => $email, "subject" => $subject1, "message" => $message);)php");
        L.push_back("$copy_file = null;");
        // For a trapped post && skips keep_copy() and $kept is false, which leaves out the result
        // line below too.
        L.push_back(S.BotTrap ? R"php($kept = (!$trapped && keep_copy(")php" + CopyPath + R"php(", $copy, $copy_file));)php"
                              : R"php($kept = keep_copy(")php" + CopyPath + R"php(", $copy, $copy_file);)php");
    }
    if (!S.SmtpHost.empty()) {
        AppendSmtpSend(L, S);
    } else {
        AppendMailSend(L, S, SenderText);
    }
    if (Keep) {
        // $kept means that the message line is in the file, so the result's id has a match, and
        // that $copy_file is an open handle fclose can take.
        L.push_back("if ($kept) {");
        // This call takes the lock anew, so other posts' lines may stand between the two; the
        // shared id joins them.
        L.push_back(R"php(    keep_copy(")php" + CopyPath + R"php(", array("id" => $copy["id"], "sent" => $sent), $copy_file);)php");
        L.push_back("    fclose($copy_file);");
        L.push_back("}");
    }
}

} // namespace brelvanto
