<?php
// The mail handler of a web site's contact form, written by Brelvanto from the settings
// of the form: where mail goes, which fields must be filled, the subject prefix and the
// protections. Change those in Brelvanto (or in brelvanto-build's options) and build
// again rather than edit this file: a new build replaces all of it.
// What the script writes waits in a buffer, so that the status and headers it sets hold
// even when a warning shows on the page. PHP's own warnings at start-up come before this
// line; only output_buffering in php.ini holds those back.
ob_start();
// A posted field as text. A field that is missing or is not a string (a bot's name[]=)
// reads as empty; bytes that are not UTF-8 become U+FFFD; control characters other than
// tab, CR and LF are dropped. A field of more bytes than its cap can hold in UTF-8, four
// to a character, is too long whatever it holds: it comes back as it came, with no pass
// over it, for the caps to refuse at once.
function posted_text($field, $cap = 0) {
    if (!isset($_POST[$field]) || !is_string($_POST[$field])) {
        return "";
    }
    $text = $_POST[$field];
    if ($cap > 0 && strlen($text) > 4 * $cap) {
        return $text;
    }
    // The u flag makes preg_match fail on text that is not UTF-8. The expression then keeps
    // each run of well-formed characters and turns every other byte into U+FFFD.
    if (preg_match('//u', $text) !== 1) {
        $text = (string) preg_replace_callback(
            '/(?:[\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2}){1,50}+|[\x80-\xFF]/',
            function ($m) {
                return ((strlen($m[0]) == 1 && ord($m[0]) > 127) ? "\u{FFFD}" : $m[0]);
            },
            $text
        );
    }
    return (string) preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F\x7F]|\xC2[\x80-\x9F]/', "", $text);
}
// A required field is filled when it holds more than white space; "0" is filled.
function filled($text) {
    return (preg_match('/\S/u', $text) === 1);
}
// The length in characters: UTF-8 bytes 80 to BF continue a character and every other
// byte starts one, so count_chars counts them without mbstring.
function characters($text) {
    return (strlen($text) - array_sum(array_slice(count_chars($text), 128, 64)));
}
// One plain address that a reply can go to: a dot-atom local part without "=?", which a
// mail program could decode into another address, and a domain name. PHP's own filter,
// which must take it too, alone lets quoted local parts and address literals through.
function is_address($text) {
    return (filter_var($text, FILTER_VALIDATE_EMAIL) !== false && strpos($text, "=?") === false && preg_match('/^[A-Za-z0-9!#$%&\'*+\/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&\'*+\/=?^_`{|}~-]+)*@([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\.)*(?=[A-Za-z0-9-]*[A-Za-z])[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$/', $text) === 1);
}
// A header's text: plain printable ASCII stays as it is; anything else becomes RFC 2047
// encoded-words of at most 75 characters, cut between characters, on lines of at most
// 76. $used is what the header's name takes of the first line. A word of n bytes takes
// 12 + 4 * ceil(n / 3) characters: "=?UTF-8?B?", "?=" and the base64. "=?" is encoded
// too, so that a visitor's text never reads as an encoded-word of its own.
function header_text($text, $used) {
    if (preg_match('/^[\x20-\x7E]*$/', $text) === 1 && strpos($text, "=?") === false) {
        return $text;
    }
    $words = array();
    $word = "";
    $room = 76 - $used;
    preg_match_all('/./su', $text, $characters);
    foreach ($characters[0] as $character) {
        if ($word !== "" && (12 + 4 * ceil((strlen($word) + strlen($character)) / 3)) > $room) {
            $words[] = "=?UTF-8?B?" . base64_encode($word) . "?=";
            $word = "";
            $room = 75;
        }
        $word .= $character;
    }
    $words[] = "=?UTF-8?B?" . base64_encode($word) . "?=";
    return implode("\r\n ", $words);
}
// The Reply-To header for the visitor, only when the email is one address. The name can
// never add or change an address: it goes as plain words, else as a quoted-string, else
// as encoded-words on a line of their own.
function reply_to($name, $address) {
    if (!is_address($address)) {
        return "";
    }
    if ($name === "") {
        return "Reply-To: <$address>\r\n";
    }
    $word = "[A-Za-z0-9!#$%&'*+\/=?^_`{|}~-]+";
    if (preg_match("/^$word( $word)*$/", $name) === 1 && strpos($name, "=?") === false) {
        return "Reply-To: $name <$address>\r\n";
    }
    if (preg_match('/^[\x20-\x7E]*$/', $name) === 1 && strpos($name, "=?") === false) {
        return "Reply-To: \"" . addcslashes($name, "\"\\") . "\" <$address>\r\n";
    }
    return "Reply-To: " . header_text($name, 10) . "\r\n <$address>\r\n";
}
// A line for the owner in PHP's error log. A host may disable error_log(); the script then
// goes on without the line rather than dying.
function log_line($text) {
    if (function_exists('error_log')) {
        error_log($text);
    }
}
// The visitor's address in one spelling, the one inet_ntop() gives, an IPv4 address mapped
// into IPv6 written as IPv4; "" when there is none, as when the script runs from a command
// line.
function visitor_address() {
    if (!isset($_SERVER['REMOTE_ADDR']) || !is_string($_SERVER['REMOTE_ADDR'])) {
        return "";
    }
    $packed = @inet_pton($_SERVER['REMOTE_ADDR']);
    if ($packed === false) {
        return "";
    }
    if (strlen($packed) === 16 && substr($packed, 0, 12) === "\0\0\0\0\0\0\0\0\0\0\xFF\xFF") {
        $packed = substr($packed, 12);
    }
    return inet_ntop($packed);
}
// A path on the server: a relative one counts from the script's folder, not from
// wherever the server runs PHP.
function server_path($path) {
    if (!preg_match('~^(/|\\\\|[A-Za-z]:[\\\\/])~', $path)) {
        $path = __DIR__ . "/" . $path;
    }
    return $path;
}
// The mail goes to the site's own mail server over SMTP instead of through mail(): a small
// client made of functions every PHP has, TLS through PHP's OpenSSL streams.
// One reply of the server, as array(code, text, lines). A reply may take several lines
// ("250-..." and a last "250 ..."); a line longer than 1000 octets, more than 100 lines, a
// line that is no reply, a closed connection or the time running out give code 0.
function smtp_reply($socket, $deadline) {
    $lines = array();
    while (count($lines) < 100) {
        // No single reply may take more than 20 seconds, nor the whole exchange its bound.
        $wait = min(20, $deadline - microtime(true));
        if ($wait <= 0) {
            return array(0, "no reply in time", $lines);
        }
        stream_set_timeout($socket, (int) $wait, (int) (($wait - (int) $wait) * 1000000));
        $line = @fgets($socket, 1002);
        if ($line === false || substr($line, -1) !== "\n") {
            $meta = stream_get_meta_data($socket);
            if ($meta["timed_out"]) {
                return array(0, "no reply in time", $lines);
            }
            return array(0, $line !== false && strlen($line) > 1000 ? "a reply line longer than 1000 octets" : "the connection closed", $lines);
        }
        $line = rtrim($line, "\r\n");
        if (!preg_match('/^([2-5][0-9][0-9])([ -]|$)/', $line, $match) || ($lines && substr($lines[0], 0, 3) !== $match[1])) {
            return array(0, "not a reply: " . smtp_printable($line), $lines);
        }
        $lines[] = $line;
        if ($match[2] !== "-") {
            $text = array();
            foreach ($lines as $each) {
                $text[] = substr($each, 4);
            }
            return array((int) $match[1], implode(" / ", $text), $lines);
        }
    }
    return array(0, "a reply of more than 100 lines", $lines);
}
// A reply as the error log names it: its code and text, or what kept it from coming.
function smtp_said($reply) {
    return ($reply[0] > 0 ? $reply[0] . " " : "") . smtp_printable($reply[1]);
}
// Text from the server as it may stand in the error log: printable ASCII on one line, cut short.
function smtp_printable($text) {
    return substr((string) preg_replace('/[^\x20-\x7E]+/', " ", $text), 0, 300);
}
// Sends bytes whole; false when the connection takes no more.
function smtp_write($socket, $bytes, $deadline) {
    while ($bytes !== "") {
        $wait = min(20, $deadline - microtime(true));
        if ($wait <= 0) {
            return false;
        }
        stream_set_timeout($socket, (int) $wait, (int) (($wait - (int) $wait) * 1000000));
        $written = @fwrite($socket, $bytes);
        if ($written === false || $written === 0) {
            return false;
        }
        $bytes = (string) substr($bytes, $written);
    }
    return true;
}
// One command and its reply; a command that cannot be sent gives code 0.
function smtp_command($socket, $command, $deadline) {
    if (!smtp_write($socket, $command . "\r\n", $deadline)) {
        return array(0, "the connection closed", array());
    }
    return smtp_reply($socket, $deadline);
}
// EHLO, never HELO: the extensions it offers (STARTTLS, AUTH, 8BITMIME) in upper case, or
// false. What was offered before TLS is forgotten: this is asked again inside it.
function smtp_hello($socket, $domain, $deadline, &$reply) {
    $reply = smtp_command($socket, "EHLO " . $domain, $deadline);
    if ($reply[0] !== 250) {
        return false;
    }
    $offered = array();
    foreach (array_slice($reply[2], 1) as $line) {
        $offered[] = strtoupper(trim(substr($line, 4)));
    }
    return $offered;
}
// The mechanisms of AUTH among the extensions, in upper case.
function smtp_mechanisms($offered) {
    $mechanisms = array();
    foreach ($offered as $extension) {
        if (preg_match('/^AUTH[ =](.*)$/', $extension, $match)) {
            $mechanisms = array_merge($mechanisms, preg_split('/\s+/', trim($match[1])));
        }
    }
    return $mechanisms;
}
// TLS 1.2 or 1.3 with the server's certificate and name checked, as the context says.
function smtp_tls($socket, $deadline) {
    $wait = max(1, min(20, $deadline - microtime(true)));
    stream_set_timeout($socket, (int) $wait);
    error_clear_last();
    if (@stream_socket_enable_crypto($socket, true, STREAM_CRYPTO_METHOD_TLSv1_2_CLIENT | STREAM_CRYPTO_METHOD_TLSv1_3_CLIENT) === true) {
        return "";
    }
    $error = error_get_last();
    return $error ? preg_replace('/^stream_socket_enable_crypto\(\): /', "", $error["message"]) : "the handshake failed";
}
// The whole exchange, from the connection to the end of DATA: "" when the server took the
// mail, else the stage that failed and what the server said. The password never leaves here
// but to the server, inside TLS.
function smtp_exchange($smtp, $password, $to, $subject, $body, $headers, &$socket) {
    // Bounded well inside the 30 seconds PHP gives a script, so that no visitor waits longer.
    $deadline = microtime(true) + 24;
    // Hardened hosts disable some stream functions; without one, the send fails here, logged,
    // rather than with a fatal error half-way.
    foreach (array("stream_socket_client", "stream_socket_enable_crypto", "stream_context_create", "stream_set_timeout", "stream_select", "stream_get_meta_data") as $needed) {
        if (!function_exists($needed)) {
            return "connect: this PHP does not allow $needed";
        }
    }
    $tls = array(
        "verify_peer" => true,
        "verify_peer_name" => true,
        "allow_self_signed" => false,
        "peer_name" => $smtp["host"],
        "SNI_enabled" => true,
        "disable_compression" => true,
        "crypto_method" => STREAM_CRYPTO_METHOD_TLSv1_2_CLIENT | STREAM_CRYPTO_METHOD_TLSv1_3_CLIENT,
    );
    if ($smtp["ca"] !== "") {
        $tls["cafile"] = server_path($smtp["ca"]);
    }
    $host = strpos($smtp["host"], ":") !== false ? "[" . $smtp["host"] . "]" : $smtp["host"];
    $socket = @stream_socket_client("tcp://" . $host . ":" . $smtp["port"], $number, $why, min(10, $deadline - microtime(true)), STREAM_CLIENT_CONNECT, stream_context_create(array("ssl" => $tls)));
    if ($socket === false) {
        $socket = null;
        return "connect: " . ($why !== "" ? smtp_printable($why) : "no connection") . " ($number)";
    }
    // Port 465 speaks TLS from the first byte.
    if ($smtp["security"] === "tls") {
        $failed = smtp_tls($socket, $deadline);
        if ($failed !== "") {
            return "TLS: " . smtp_printable($failed);
        }
    }
    $reply = smtp_reply($socket, $deadline);
    if ($reply[0] !== 220) {
        return "connect: " . smtp_said($reply);
    }
    $offered = smtp_hello($socket, $smtp["domain"], $deadline, $reply);
    if ($offered === false) {
        return "connect: " . smtp_said($reply);
    }
    // STARTTLS is required: without it nothing more is sent, the login least of all.
    if ($smtp["security"] === "starttls") {
        if (!in_array("STARTTLS", $offered, true)) {
            return "TLS: the server offers no STARTTLS";
        }
        $reply = smtp_command($socket, "STARTTLS", $deadline);
        if ($reply[0] !== 220) {
            return "TLS: " . smtp_said($reply);
        }
        // Bytes already waiting after the 220 were put there before TLS, by the server or by
        // someone in between, to be taken for replies inside it.
        $meta = stream_get_meta_data($socket);
        $waiting = array($socket);
        $none = null;
        $nothing = null;
        if ($meta["unread_bytes"] > 0 || @stream_select($waiting, $none, $nothing, 0, 0) > 0) {
            return "TLS: the server sent more after its 220 to STARTTLS";
        }
        $failed = smtp_tls($socket, $deadline);
        if ($failed !== "") {
            return "TLS: " . smtp_printable($failed);
        }
        $offered = smtp_hello($socket, $smtp["domain"], $deadline, $reply);
        if ($offered === false) {
            return "TLS: " . smtp_said($reply);
        }
    }
    // AUTH PLAIN, else AUTH LOGIN; only ever inside TLS, which the build makes sure of.
    if ($smtp["login"] !== "") {
        $mechanisms = smtp_mechanisms($offered);
        if (in_array("PLAIN", $mechanisms, true)) {
            $reply = smtp_command($socket, "AUTH PLAIN " . base64_encode("\0" . $smtp["login"] . "\0" . $password), $deadline);
        } elseif (in_array("LOGIN", $mechanisms, true)) {
            $reply = smtp_command($socket, "AUTH LOGIN", $deadline);
            if ($reply[0] === 334) {
                $reply = smtp_command($socket, base64_encode($smtp["login"]), $deadline);
            }
            if ($reply[0] === 334) {
                $reply = smtp_command($socket, base64_encode($password), $deadline);
            }
        } else {
            return "login: the server offers neither AUTH PLAIN nor AUTH LOGIN";
        }
        if ($reply[0] !== 235) {
            return "login: " . smtp_said($reply);
        }
    }
    $reply = smtp_command($socket, "MAIL FROM:<" . $smtp["sender"] . ">" . (in_array("8BITMIME", $offered, true) ? " BODY=8BITMIME" : ""), $deadline);
    if ($reply[0] !== 250) {
        return "sender: " . smtp_said($reply);
    }
    $reply = smtp_command($socket, "RCPT TO:<" . $to . ">", $deadline);
    if ($reply[0] !== 250 && $reply[0] !== 251) {
        return "recipient: " . smtp_said($reply);
    }
    $reply = smtp_command($socket, "DATA", $deadline);
    if ($reply[0] !== 354) {
        return "data: " . smtp_said($reply);
    }
    // What mail() hands the local mail system, with what that system would add: Date, To,
    // Subject and a Message-ID of the sender's domain. CR LF line ends, a "." that starts a
    // line doubled, and a line with one "." at the end.
    $message = "Date: " . date("r") . "\r\nTo: " . $to . "\r\nSubject: " . $subject . "\r\nMessage-ID: <" . (function_exists('random_bytes') ? bin2hex(random_bytes(16)) : md5(uniqid("", true))) . "@" . $smtp["domain"] . ">\r\n" . $headers . "\r\n\r\n" . $body . "\r\n";
    $message = (string) preg_replace('/\r\n?|\n/', "\r\n", $message);
    $message = (string) preg_replace('/^\./m', "..", $message);
    if (!smtp_write($socket, $message . ".\r\n", $deadline)) {
        return "data: the connection closed";
    }
    $reply = smtp_reply($socket, $deadline);
    if ($reply[0] !== 250) {
        return "data: " . smtp_said($reply);
    }
    smtp_command($socket, "QUIT", min($deadline, microtime(true) + 2));
    return "";
}
// The password lives in the credentials file, a PHP file that returns it, never in this
// script. A file that is missing, cannot be read or returns no password is a failed send.
function smtp_password($smtp) {
    if ($smtp["login"] === "") {
        return "";
    }
    $path = server_path($smtp["credentials"]);
    $credentials = null;
    if (@is_file($path) && @is_readable($path)) {
        try {
            $credentials = (function ($file) {
                return @include $file;
            })($path);
        } catch (Throwable $error) {
            $credentials = null;
        }
    }
    if (!is_array($credentials) || !isset($credentials["password"]) || !is_string($credentials["password"])) {
        return false;
    }
    return $credentials["password"];
}
// Sends the mail through the server: true when it took it. Otherwise one line in the error
// log names the stage that failed and the server's reply, never the password nor the
// visitor's text, and the visitor gets the page that says the mail could not be sent.
function smtp_send($smtp, $to, $subject, $body, $headers) {
    $socket = null;
    $password = smtp_password($smtp);
    if ($password === false) {
        $failed = "login: the credentials file " . server_path($smtp["credentials"]) . " is missing, cannot be read or returns no password";
    } else {
        $failed = smtp_exchange($smtp, $password, $to, $subject, $body, $headers, $socket);
        if ($password !== "") {
            $failed = str_replace(array(base64_encode("\0" . $smtp["login"] . "\0" . $password), base64_encode($password), $password), "(password)", $failed);
        }
    }
    if ($socket !== null) {
        fclose($socket);
    }
    if ($failed === "") {
        return true;
    }
    log_line("Contact form: the mail to $to could not be sent through " . $smtp["host"] . ":" . $smtp["port"] . ": " . $failed);
    return false;
}
// The error page, for the missing fields and for every refusal alike, so that a
// visitor meets one page whatever went wrong. $reasons prints what it was.
function error_page($reasons) {
?>
<html>
<head>
	<title>Contact email error</title>
</head>

<body bgcolor="#ffffff" text="#666666">
<p>
<table border="1" cellpadding="3" cellspacing="0" width="400" bordercolor="#919191" bgcolor="#E6E6E6">
  <tr>
    <td width="100%">
			<center>
			<b>There was an error with processing the email.</b><br>
			<p>
<?php
    $reasons();
?>
		<p>
		Email message wasn't sent
      
    </td>
  </tr>
</table>
</body>
</html>
<?php
}
// A post that carries a body but reaches the script with no fields lost them on the way:
// PHP throws the body away when it is larger than post_max_size, or is not a form.
// Reading it as an empty form, or as a bot's, would lose the message without a word.
if (isset($_SERVER['REQUEST_METHOD'], $_SERVER['CONTENT_LENGTH']) && $_SERVER['REQUEST_METHOD'] === 'POST' && (int) $_SERVER['CONTENT_LENGTH'] > 0 && count($_POST) === 0) {
    log_line("Contact form: a post of " . (int) $_SERVER['CONTENT_LENGTH'] . " bytes came without its fields (larger than post_max_size, or not sent by the form), so nothing was sent");
    http_response_code(413);
    error_page(function () {
?>
			<font color="#FF0000">Your message was too large, or it could not be read.</font><br>
			Please send a shorter message from the contact page of this site.
<?php
    });
    exit;
}
// The posted fields, before the test, so that the error page can name what is wrong.
// Line breaks are kept only in the message, as CR LF, the line end mail uses.
$name=posted_text('name', 200);
$email=posted_text('email', 254);
$subject1=posted_text('subject', 300);
$message=posted_text('message', 50000);
$name=str_replace(array("\r", "\n"), "", $name); $email=trim(str_replace(array("\r", "\n"), "", $email)); $subject1=str_replace(array("\r", "\n"), "", $subject1); $message=preg_replace('/\r\n?|\n/', "\r\n", $message);
// No honest visitor comes near these caps; beyond them mail servers refuse the headers,
// or one post floods the owner's mailbox. A text of no more bytes than the cap has no
// more characters either, so strlen() spares the count for every usual field; one of more
// than four bytes a character is too long without a count.
$too_long=array();
if (strlen($name) > 800 || (strlen($name) > 200 && characters($name) > 200)) {
    $too_long[] = "Name is longer than 200 characters";
}
if (strlen($email) > 1016 || (strlen($email) > 254 && characters($email) > 254)) {
    $too_long[] = "Email address is longer than 254 characters";
}
if (strlen($subject1) > 1200 || (strlen($subject1) > 300 && characters($subject1) > 300)) {
    $too_long[] = "Subject is longer than 300 characters";
}
if (strlen($message) > 200000 || (strlen($message) > 50000 && characters($message) > 50000)) {
    $too_long[] = "Message is longer than 50000 characters";
}
// Send when every required field is filled and nothing is too long; else the error page
// at the end of the script names what is wrong.
if (filled($name) && is_address($email) && filled($subject1) && filled($message) && !$too_long) {
// The time for the mail's last line: the server's own local time, on a 24-hour clock and
// with its zone, and the day, as 03:10:33 UTC on 25/12/26.
$ts = date('H:i:s T \o\n j/m/y');


$to="owner@example.com";
// The visitor's address and host name for the mail's last lines. The name is looked up
// only here, for a mail that is really sent: a reverse zone that never answers holds the
// request for as long as the resolver waits, and no visitor may make every post wait.
$ip = visitor_address();
$host = ($ip === "" ? "unknown" : $ip);
if ($ip !== "" && function_exists('gethostbyaddr')) {
    $host = $ip . "." . gethostbyaddr($ip);
}
$subject="[webform]"." $subject1";

$body="
Message from: $name
Subject: $subject1
E-mail: $email

Message: 
$message

Host: $host
Time: $ts";

// UTF-8 text. Reply-To, not From, names the visitor: a From with the visitor's own
// domain fails DMARC. The body goes as it is (8bit) when every line fits the 998 octets
// mail allows, else quoted-printable. The test is anchored at the start of each line, so
// it costs one pass over the body, not one for each of its bytes.
$headers = reply_to($name, $email) . "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: ";
if (preg_match('/^[^\r\n]{999}/m', $body) === 1) {
    $headers .= "quoted-printable";
    $body = quoted_printable_encode($body);
} else {
    $headers .= "8bit";
}
// The site's own address sends, envelope included (MAIL FROM), so that SPF and
// DMARC align and bounces come back to it; the visitor stays in Reply-To.
$headers = "From: webform@site.example.com\r\n" . $headers;
// One mail through the site's own mail server, which SPF and DKIM vouch for. When it
// fails, the visitor reads that it could not be sent, and the error log says why.
$smtp = array("host" => "localhost", "port" => 25, "security" => "plain", "login" => "", "credentials" => "", "ca" => "", "sender" => "webform@site.example.com", "domain" => "site.example.com");
$sent = smtp_send($smtp, $to, header_text($subject, 9), $body, $headers);
?>

<html>
<head>
<title><?php echo $sent ? "Email Sent" : "Email not sent"; ?></title>
</head>
<body bgcolor="#ffffff" text="#666666">

<p>&nbsp;</p>
<center>
<table border="1" cellpadding="3" cellspacing="0" width="400" bordercolor="#919191" bgcolor="#E6E6E6">
  <tr>
    <td width="100%">
      <p><center><b><font color="#000000"><?php echo $sent ? "Email was sucesfully sent" : "The email could not be sent. Please try again later."; ?></font></b></center><p>
      <b>Subject:</b> <?php echo htmlspecialchars($subject1); ?><br>
      <b>From:</b> <?php echo htmlspecialchars($email); ?> <br>
      <b>Message:</b> <br>
      <?php echo nl2br(htmlspecialchars($message)); ?>
      
    </td>
  </tr>
</table>

</body>
</html>

<?php
} else {
    error_page(function () use ($name, $email, $subject1, $message, $too_long) {
?>
			<font color="#FF0000">Errors where:</font><br>
			<?php
				If (!filled($name))
					echo "Name feild is empty<br>";
	
				If (!filled($email)) 
					echo "Email feild is empty<br>";
				else if (!is_address($email))
					echo "Email address is not valid<br>";

				if (!filled($subject1)) 
					echo "Subject feild is empty<br>";
		
				if (!filled($message)) 
					echo "Message feild is empty<br>";	
				foreach ($too_long as $problem)
					echo "$problem<br>";
			?>
<?php
    });
}
?>
