/*
 * Builds the PHP mail handler of a contact form as a list of text lines, from the form's settings.
 * BuildMailScript hands one list to a row of appenders, so the order of its calls is the order in
 * which PHP meets the parts: functions, then checks that can refuse a post, then the sending
 * branch. In C++ the parts share only that list and the settings. What ties them together is the
 * PHP itself, where one part sets $trapped, $too_long, $to, $host or $ts and a later one reads it,
 * so moving a call can leave a variable unset.
 */
#include "MailScript.h"

#include "AccessiblePages.h"
#include "BuildSettings.h"
#include "Delivery.h"
#include "ErrorPage.h"
#include "Escaping.h"
#include "FieldCaps.h"
#include "Protection.h"

namespace brelvanto {

namespace {

// The test that decides between sending and the error page, the same test the error page
// names the fields by: a required field must hold something other than white space, and a
// required email must be one address; no field may be longer than its cap. A post the trap
// caught is judged the same way, so that it gets the page a person's would.
void AppendCondition(TTextLines& L, const TBuildSettings& S) {
    // With name and email required, the line becomes if (filled($name) && is_address($email) &&
    // !$too_long) {. The functions named in the tests are those AppendTextFunctions writes;
    // nothing in C++ would notice if one were renamed on one side only.
    std::string Pieces;
    auto Add = [&Pieces](bool Required, const char* Test) {
        if (Required) {
            Pieces += Pieces.empty() ? "" : " && ";
            Pieces += Test;
        }
    };
    Add(S.RequireName, "filled($name)");
    // Only a required email is held to is_address here. A malformed optional one does not stop the
    // mail; reply_to then leaves the Reply-To header out.
    Add(S.RequireEmail, "is_address($email)");
    Add(S.RequireSubject, "filled($subject1)");
    Add(S.RequireMessage, "filled($message)");
    // $too_long is the array the AppendCap lines fill. PHP takes an empty array as false, so this
    // holds while no cap was exceeded.
    Pieces += " && !$too_long";
    L.push_back("// Send when every required field is filled and nothing is too long; else the error page");
    L.push_back("// at the end of the script names what is wrong.");
    // The brace stays open over the next appenders in BuildMailScript, until
    // AppendMissingFieldsPage closes it. Lines added between the two run only for a post that
    // passed this test.
    L.push_back("if (" + Pieces + ") {");
}

// Writes the length test for one field: bytes are counted on Variable, characters on the
// expression Measured. With a cap of 50, thirty two-byte letters are 60 bytes, within the 200 of
// the first test and over the 50 of the second, where the count of 30 characters lets them pass.
// 51 plain letters fail the second test, and 201 bytes fail the first without a count.
void AppendCap(TTextLines& L, const char* Variable, const char* Measured, int Cap, const char* What) {
    const std::string Number = std::to_string(Cap);
    L.push_back(std::string("if (strlen(") + Variable + ") > " + std::to_string(4 * Cap) + " || (strlen(" +
                Variable + ") > " + Number + " && characters(" + Measured + ") > " + Number + ")) {");
    L.push_back(std::string(R"php(    $too_long[] = ")php") + What + " is longer than " + Number + R"php( characters";)php");
    L.push_back("}");
}

// The recipient lines are assembled in one string each: a list can hold thousands of them.
// In a choice the chosen entry's name is noted too, for the confirmation page and the copy.
std::string AddressLine(const std::string& Address, const char* Indent,
                        const std::string* KeptName = nullptr) {
    // The address goes through the escaping because a quote would end the PHP string and a $ could
    // start a variable in it. The reserved size is only a hint; the string grows when escaping or
    // a kept name needs more.
    std::string Line;
    Line.reserve(Address.size() + 16);
    Line += Indent;
    Line += R"php($to=")php";
    AppendPhpDoubleQuoted(Line, Address);
    Line += R"php(";)php";
    if (KeptName != nullptr) {
        Line += R"php( $recipient=")php";
        AppendPhpDoubleQuoted(Line, *KeptName);
        Line += R"php(";)php";
    }
    return Line;
}

// The case label holds the name as a browser posts it (PostedOptionText), or it would never
// match; the script's comment before the switch says why the comparison is strict.
std::string CaseLine(const std::string& Name) {
    // The label holds the posted form for matching only. AddressLine keeps the entry's name as it
    // was set, so the two may differ in their blanks.
    const std::string Posted = PostedOptionText(Name);
    std::string Line;
    Line.reserve(Posted.size() + 40);
    Line += R"php(case $sendto === ")php";
    AppendPhpDoubleQuoted(Line, Posted);
    Line += R"php(":)php";
    return Line;
}

void AppendOpening(TTextLines& L) {
    // The opening tag has to be the first line: text before it would go out as page content, ahead
    // of the buffer.
    L.push_back("<?php");
    L.push_back("// The mail handler of a web site's contact form, written by Brelvanto from the settings");
    L.push_back("// of the form: where mail goes, which fields must be filled, the subject prefix and the");
    L.push_back("// protections. Change those in Brelvanto (or in brelvanto-build's options) and build");
    L.push_back("// again rather than edit this file: a new build replaces all of it.");
    L.push_back("// What the script writes waits in a buffer, so that the status and headers it sets hold");
    L.push_back("// even when a warning shows on the page. PHP's own warnings at start-up come before this");
    L.push_back("// line; only output_buffering in php.ini holds those back.");
    L.push_back("ob_start();");
}

// Functions that every PHP has do the work: no mbstring or iconv, which many hosts lack.
void AppendTextFunctions(TTextLines& L) {
    L.push_back("// A posted field as text. A field that is missing or is not a string (a bot's name[]=)");
    L.push_back("// reads as empty; bytes that are not UTF-8 become U+FFFD; control characters other than");
    L.push_back("// tab, CR and LF are dropped. A field of more bytes than its cap can hold in UTF-8, four");
    L.push_back("// to a character, is too long whatever it holds: it comes back as it came, with no pass");
    L.push_back("// over it, for the caps to refuse at once.");
    // The cap is optional. The sendto field is read without one, and 0 switches the length
    // shortcut off.
    L.push_back("function posted_text($field, $cap = 0) {");
    L.push_back("    if (!isset($_POST[$field]) || !is_string($_POST[$field])) {");
    L.push_back(R"php(        return "";)php");
    L.push_back("    }");
    L.push_back("    $text = $_POST[$field];");
    L.push_back("    if ($cap > 0 && strlen($text) > 4 * $cap) {");
    L.push_back("        return $text;");
    L.push_back("    }");
    L.push_back("    // The u flag makes preg_match fail on text that is not UTF-8. The expression then keeps");
    L.push_back("    // each run of well-formed characters and turns every other byte into U+FFFD.");
    // The repair comes before control characters are dropped. The other way round, removing a
    // control byte between a lead byte and a continuation byte could join them into a character
    // nobody posted.
    L.push_back("    if (preg_match('//u', $text) !== 1) {");
    L.push_back("        $text = (string) preg_replace_callback(");
    // The ranges leave out overlong forms (C0, C1, E0 80), surrogates (ED A0 and up) and
    // everything above U+10FFFF (F4 90 and up). For the bytes a, FF, b the callback gets three
    // matches and replaces only the middle one.
    L.push_back(
        R"php(            '/(?:[\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2}){1,50}+|[\x80-\xFF]/',)php");
    L.push_back("            function ($m) {");
    L.push_back(R"php(                return ((strlen($m[0]) == 1 && ord($m[0]) > 127) ? "\u{FFFD}" : $m[0]);)php");
    L.push_back("            },");
    L.push_back("            $text");
    L.push_back("        );");
    L.push_back("    }");
    // This works on bytes, without the u flag. C2 80 to C2 9F are the control characters U+0080 to
    // U+009F, and since C2 is only ever a lead byte in UTF-8, the pair cannot be part of another
    // character.
    L.push_back(
        R"php(    return (string) preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F\x7F]|\xC2[\x80-\x9F]/', "", $text);)php");
    L.push_back("}");
    L.push_back(R"php(// A required field is filled when it holds more than white space; "0" is filled.)php");
    L.push_back("function filled($text) {");
    L.push_back(R"php(    return (preg_match('/\S/u', $text) === 1);)php");
    L.push_back("}");
    L.push_back("// The length in characters: UTF-8 bytes 80 to BF continue a character and every other");
    L.push_back("// byte starts one, so count_chars counts them without mbstring.");
    L.push_back("function characters($text) {");
    // count_chars gives 256 counts indexed by byte value, so the slice of 64 from 128 covers bytes
    // 80 to BF. An é is C3 A9: two bytes less one continuation byte, one character.
    L.push_back("    return (strlen($text) - array_sum(array_slice(count_chars($text), 128, 64)));");
    L.push_back("}");
    L.push_back(R"php(// One plain address that a reply can go to: a dot-atom local part without "=?", which a)php");
    L.push_back("// mail program could decode into another address, and a domain name. PHP's own filter,");
    L.push_back("// which must take it too, alone lets quoted local parts and address literals through.");
    L.push_back("function is_address($text) {");
    L.push_back(R"php(    return (filter_var($text, FILTER_VALIDATE_EMAIL) !== false && strpos($text, "=?") === false && preg_match('/^[A-Za-z0-9!#$%&\'*+\/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&\'*+\/=?^_`{|}~-]+)*@([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\.)*(?=[A-Za-z0-9-]*[A-Za-z])[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$/', $text) === 1);)php");
    L.push_back("}");
    L.push_back("// A header's text: plain printable ASCII stays as it is; anything else becomes RFC 2047");
    L.push_back("// encoded-words of at most 75 characters, cut between characters, on lines of at most");
    L.push_back("// 76. $used is what the header's name takes of the first line. A word of n bytes takes");
    L.push_back(R"php(// 12 + 4 * ceil(n / 3) characters: "=?UTF-8?B?", "?=" and the base64. "=?" is encoded)php");
    L.push_back("// too, so that a visitor's text never reads as an encoded-word of its own.");
    L.push_back("function header_text($text, $used) {");
    L.push_back(
        R"php(    if (preg_match('/^[\x20-\x7E]*$/', $text) === 1 && strpos($text, "=?") === false) {)php");
    L.push_back("        return $text;");
    L.push_back("    }");
    L.push_back("    $words = array();");
    L.push_back(R"php(    $word = "";)php");
    // With $used at 10, the first line has room for 66: 39 bytes make a word of 64 characters, 40
    // would make 68. Later lines start with a blank, so their room is 75: 45 bytes make 72, 46
    // would make 76.
    L.push_back("    $room = 76 - $used;");
    // The u flag makes the dot take whole characters, so no encoded-word ends inside one. It needs
    // UTF-8 text; on anything else nothing matches.
    L.push_back("    preg_match_all('/./su', $text, $characters);");
    L.push_back("    foreach ($characters[0] as $character) {");
    L.push_back(
        R"php(        if ($word !== "" && (12 + 4 * ceil((strlen($word) + strlen($character)) / 3)) > $room) {)php");
    L.push_back(R"php(            $words[] = "=?UTF-8?B?" . base64_encode($word) . "?=";)php");
    L.push_back(R"php(            $word = "";)php");
    L.push_back("            $room = 75;");
    L.push_back("        }");
    L.push_back("        $word .= $character;");
    L.push_back("    }");
    L.push_back(R"php(    $words[] = "=?UTF-8?B?" . base64_encode($word) . "?=";)php");
    // The blank after CR LF marks the next line as part of the same header. Mail readers drop
    // white space between two encoded-words, so the text joins up without gaps.
    L.push_back(R"php(    return implode("\r\n ", $words);)php");
    L.push_back("}");
    L.push_back("// The Reply-To header for the visitor, only when the email is one address. The name can");
    L.push_back("// never add or change an address: it goes as plain words, else as a quoted-string, else");
    L.push_back("// as encoded-words on a line of their own.");
    // Returns either nothing or whole header lines ending in CR LF, so AppendMailText can put the
    // result straight before MIME-Version.
    L.push_back("function reply_to($name, $address) {");
    L.push_back("    if (!is_address($address)) {");
    L.push_back(R"php(        return "";)php");
    L.push_back("    }");
    L.push_back(R"php(    if ($name === "") {)php");
    L.push_back(R"php(        return "Reply-To: <$address>\r\n";)php");
    L.push_back("    }");
    L.push_back(R"php(    $word = "[A-Za-z0-9!#$%&'*+\/=?^_`{|}~-]+";)php");
    // The three forms by example: Web Team goes as it is; Team, Web is quoted, since a bare comma
    // would separate two addresses; Café is encoded.
    L.push_back(
        R"php(    if (preg_match("/^$word( $word)*$/", $name) === 1 && strpos($name, "=?") === false) {)php");
    L.push_back(R"php(        return "Reply-To: $name <$address>\r\n";)php");
    L.push_back("    }");
    L.push_back(
        R"php(    if (preg_match('/^[\x20-\x7E]*$/', $name) === 1 && strpos($name, "=?") === false) {)php");
    L.push_back(
        R"php(        return "Reply-To: \"" . addcslashes($name, "\"\\") . "\" <$address>\r\n";)php");
    L.push_back("    }");
    // 10 is the length of "Reply-To: ". The address starts a continuation line, so it takes
    // nothing from the room of the encoded-words.
    L.push_back(R"php(    return "Reply-To: " . header_text($name, 10) . "\r\n <$address>\r\n";)php");
    L.push_back("}");
}

// The owner's log and the visitor's address, for the parts that follow.
void AppendLogAndVisitorFunctions(TTextLines& L) {
    L.push_back("// A line for the owner in PHP's error log. A host may disable error_log(); the script then");
    L.push_back("// goes on without the line rather than dying.");
    L.push_back("function log_line($text) {");
    L.push_back("    if (function_exists('error_log')) {");
    L.push_back("        error_log($text);");
    L.push_back("    }");
    L.push_back("}");
    L.push_back("// The visitor's address in one spelling, the one inet_ntop() gives, an IPv4 address mapped");
    L.push_back(R"php(// into IPv6 written as IPv4; "" when there is none, as when the script runs from a command)php");
    L.push_back("// line.");
    L.push_back("function visitor_address() {");
    L.push_back("    if (!isset($_SERVER['REMOTE_ADDR']) || !is_string($_SERVER['REMOTE_ADDR'])) {");
    L.push_back(R"php(        return "";)php");
    L.push_back("    }");
    L.push_back("    $packed = @inet_pton($_SERVER['REMOTE_ADDR']);");
    L.push_back("    if ($packed === false) {");
    L.push_back(R"php(        return "";)php");
    L.push_back("    }");
    L.push_back(R"php(    if (strlen($packed) === 16 && substr($packed, 0, 12) === "\0\0\0\0\0\0\0\0\0\0\xFF\xFF") {)php");
    L.push_back("        $packed = substr($packed, 12);");
    L.push_back("    }");
    L.push_back("    return inet_ntop($packed);");
    L.push_back("}");
}

// A post whose fields PHP threw away gets the 413 page and ends there.
void AppendLostPostCheck(TTextLines& L, const TBuildSettings& S) {
    L.push_back("// A post that carries a body but reaches the script with no fields lost them on the way:");
    L.push_back("// PHP throws the body away when it is larger than post_max_size, or is not a form.");
    L.push_back("// Reading it as an empty form, or as a bot's, would lose the message without a word.");
    L.push_back("if (isset($_SERVER['REQUEST_METHOD'], $_SERVER['CONTENT_LENGTH']) && $_SERVER['REQUEST_METHOD'] === 'POST' && (int) $_SERVER['CONTENT_LENGTH'] > 0 && count($_POST) === 0) {");
    // The log line is written before the refusal, which ends the script. The cast to int reduces
    // whatever the header held to a number.
    L.push_back(R"php(    log_line("Contact form: a post of " . (int) $_SERVER['CONTENT_LENGTH'] . " bytes came without its fields (larger than post_max_size, or not sent by the form), so nothing was sent");)php");
    AppendRefusal(L, S,
                  {"413", "Your message was too large, or it could not be read.",
                   "Please send a shorter message from the contact page of this site.",
                   "Your message was too large, or it could not be read, so it was not sent.",
                   "Please shorten it and send it again from the contact page of this web "
                   "site."});
    L.push_back("}");
}

// The posted fields are read before the test so that the error page can name the fields that
// are wrong, and measured against their caps.
void AppendFieldsAndCaps(TTextLines& L, const TBuildSettings& S) {
    L.push_back("// The posted fields, before the test, so that the error page can name what is wrong.");
    L.push_back("// Line breaks are kept only in the message, as CR LF, the line end mail uses.");
    L.push_back("$name=posted_text('name', " + std::to_string(kNameCap) + ");");
    L.push_back("$email=posted_text('email', " + std::to_string(kEmailCap) + ");");
    L.push_back("$subject1=posted_text('subject', " + std::to_string(kSubjectCap) + ");");
    L.push_back("$message=posted_text('message', " + std::to_string(kMessageCap) + ");");
    // Name, email and subject can end up in header lines, where a line break would start another
    // header, so breaks are removed there. In the message a CR LF pair is taken whole and becomes
    // one break, not two. This has to run before the caps, which measure the result.
    L.push_back(
        R"php($name=str_replace(array("\r", "\n"), "", $name); $email=trim(str_replace(array("\r", "\n"), "", $email)); $subject1=str_replace(array("\r", "\n"), "", $subject1); $message=preg_replace('/\r\n?|\n/', "\r\n", $message);)php");
    L.push_back("// No honest visitor comes near these caps; beyond them mail servers refuse the headers,");
    L.push_back("// or one post floods the owner's mailbox. A text of no more bytes than the cap has no");
    L.push_back("// more characters either, so strlen() spares the count for every usual field; one of more");
    L.push_back("// than four bytes a character is too long without a count.");
    L.push_back("$too_long=array();");
    AppendCap(L, "$name", "$name", kNameCap, "Name");
    AppendCap(L, "$email", "$email", kEmailCap, "Email address");
    AppendCap(L, "$subject1", "$subject1", kSubjectCap, "Subject");
    if (S.AccessibleForm) {
        L.push_back("// The message is measured as the form's maxlength measures it, a line break as one");
        L.push_back("// character, so that nothing the browser lets through is refused for its length.");
    }
    // Each line break in $message is two characters by now: a, break, b counts as 4 in $message
    // and as 3 the way it was typed.
    AppendCap(L, "$message", S.AccessibleForm ? kMessageAsTyped : "$message", kMessageCap, "Message");
}

void AppendTime(TTextLines& L) {
    L.push_back("// The time for the mail's last line: the server's own local time, on a 24-hour clock and");
    L.push_back("// with its zone, and the day, as 03:10:33 UTC on 25/12/26.");
    // The backslashes keep o and n as letters; date() would otherwise put the year and the month
    // there.
    L.push_back(R"php($ts = date('H:i:s T \o\n j/m/y');)php");
    L.push_back("");
    L.push_back("");
}

void AppendHost(TTextLines& L, const TBuildSettings& S) {
    L.push_back("// The visitor's address and host name for the mail's last lines. The name is looked up");
    L.push_back("// only here, for a mail that is really sent: a reverse zone that never answers holds the");
    L.push_back("// request for as long as the resolver waits, and no visitor may make every post wait.");
    L.push_back("$ip = visitor_address();");
    L.push_back(R"php($host = ($ip === "" ? "unknown" : $ip);)php");
    // $trapped exists only in a script built with the bot trap, so the condition names it only
    // then.
    L.push_back(std::string(R"php(if ($ip !== "")php") + (S.BotTrap ? " && !$trapped" : "") +
                " && function_exists('gethostbyaddr')) {");
    L.push_back(R"php(    $host = $ip . "." . gethostbyaddr($ip);)php");
    L.push_back("}");
}

void AppendRecipient(TTextLines& L, const TBuildSettings& S) {
    if (S.RecipientMode != TRecipientMode::rmChoiceOfAddresses) {
        L.push_back(AddressLine(S.SingleAddress, ""));
        return;
    }
    L.push_back("// The recipient by the name the visitor chose; a name the list does not hold goes to the");
    L.push_back("// first entry. Each case holds the name as a browser posts an option's text, its blanks");
    L.push_back("// collapsed. The comparison is strict (switch (true) with ===): a switch on the text");
    L.push_back(R"php(// itself compares numeric strings as numbers, and "01" or "1e0" would reach "1".)php");
    L.push_back("// The confirmation page names the recipient by the entry's name, never its address, and");
    L.push_back("// so does a kept copy.");
    L.push_back("$sendto=posted_text('sendto');");
    L.push_back("switch (true)");
    L.push_back("{");
    // PHP takes the first case that holds, so of two entries whose names are posted alike only the
    // earlier is ever reached.
    for (const TRecipient& R : S.Recipients) {
        L.push_back(CaseLine(R.Name));
        L.push_back(AddressLine(R.Address, "  ", &R.Name));
        L.push_back("  break;");
    }
    L.push_back("default:");
    // front() needs an entry, so the list must not be empty in this mode. The default case gives
    // $to a value for any posted name, including a missing field, which posted_text reads as
    // empty.
    const TRecipient& First = S.Recipients.front();
    L.push_back(AddressLine(First.Address, "  ", &First.Name));
    L.push_back("}");
    L.push_back(" ");
}

void AppendMailText(TTextLines& L, const TBuildSettings& S) {
    // The prefix is fixed at build time, and the blank belongs to the second string: [Site] and
    // Hello give "[Site] Hello".
    L.push_back(R"php($subject=")php" + PhpDoubleQuoted(S.SubjectPrefix) + R"php("." $subject1";)php");
    L.push_back("");
    // The PHP string opened here runs on to the quote after $ts. Its line breaks are those of the
    // saved script, CR LF, the same as in $message. A $ in the visitor's text stays text, because
    // PHP fills in variables only once.
    L.push_back(R"php($body=")php");
    L.push_back("Message from: $name");
    L.push_back("Subject: $subject1");
    L.push_back("E-mail: $email");
    L.push_back("");
    L.push_back("Message: ");
    L.push_back("$message");
    L.push_back("");
    L.push_back("Host: $host");
    L.push_back(R"php(Time: $ts";)php");
    L.push_back("");
    L.push_back("// UTF-8 text. Reply-To, not From, names the visitor: a From with the visitor's own");
    L.push_back("// domain fails DMARC. The body goes as it is (8bit) when every line fits the 998 octets");
    L.push_back("// mail allows, else quoted-printable. The test is anchored at the start of each line, so");
    L.push_back("// it costs one pass over the body, not one for each of its bytes.");
    L.push_back(
        R"php($headers = reply_to($name, $email) . "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: ";)php");
    // A line of 998 bytes stays 8bit; at 999 the expression matches and the whole body is encoded,
    // which also folds its long lines. The test needs the finished body, because a label such as
    // "Subject: " counts toward its line.
    L.push_back(R"php(if (preg_match('/^[^\r\n]{999}/m', $body) === 1) {)php");
    L.push_back(R"php(    $headers .= "quoted-printable";)php");
    L.push_back("    $body = quoted_printable_encode($body);");
    L.push_back("} else {");
    L.push_back(R"php(    $headers .= "8bit";)php");
    L.push_back("}");
}

} // namespace

// The outline of the script, part by part in the order they stand in it.
TTextLines BuildMailScript(const TBuildSettings& S) {
    const bool Choice = S.RecipientMode == TRecipientMode::rmChoiceOfAddresses;
    TTextLines L;
    // An entry of a choice takes three lines: case, address and break. 1000 entries reserve 3250.
    L.reserve(250 + 3 * (Choice ? S.Recipients.size() : 0));

    AppendOpening(L);
    AppendTextFunctions(L);
    AppendLogAndVisitorFunctions(L);
    AppendDeliveryFunctions(L, S);
    AppendProtectionFunctions(L, S);
    AppendErrorPageFunction(L, S);

    AppendLostPostCheck(L, S);
    // Has to come before AppendHost, whose lines read the $trapped set here.
    AppendTrapCheck(L, S);
    AppendSameSiteCheck(L, S);
    AppendFieldsAndCaps(L, S);

    AppendCondition(L, S); // the sending branch opens
    // Inside the branch, so that a post with missing or overlong fields uses up none of the
    // visitor's hourly count, and ahead of the host lookup and the sending.
    AppendFloodLimit(L, S);
    AppendTime(L);
    AppendRecipient(L, S);
    AppendHost(L, S);
    AppendMailText(L, S);
    AppendSend(L, S);
    AppendConfirmationPage(L, S);
    AppendMissingFieldsPage(L, S); // "} else {", the error page, and the branch closes
    return L;
}

} // namespace brelvanto
