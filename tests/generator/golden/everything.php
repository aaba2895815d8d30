<?php
// The mail handler of a web site's contact form, written by Brelvanto from the settings
// of the form: where mail goes, which fields must be filled, the subject prefix and the
// protections. Change those in Brelvanto (or in brelvanto-build's options) and build
// again rather than edit this file: a new build replaces all of it.
// A posted field as text. A field that is missing or is not a string (a bot's name[]=)
// reads as empty; bytes that are not UTF-8 become U+FFFD; control characters other than
// tab, CR and LF are dropped.
function posted_text($field) {
    if (!isset($_POST[$field]) || !is_string($_POST[$field])) {
        return "";
    }
    $text = $_POST[$field];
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
// One plain address, as PHP's own filter takes it.
function is_address($text) {
    return (filter_var($text, FILTER_VALIDATE_EMAIL) !== false);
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
// The kept copy: one JSON line appended under an exclusive lock, in one write, so that
// the lines of posts that arrive together never mix. A relative path counts from the
// script's folder, not from wherever the server runs PHP. A copy that cannot be kept
// costs the copy and one line in the error log, never the mail. Bytes that are not
// UTF-8 (a recipient's name given on the command line) are replaced rather than cost
// the whole line.
function keep_copy($path, $record) {
    if (!preg_match('~^(/|\\\\|[A-Za-z]:[\\\\/])~', $path)) {
        $path = __DIR__ . "/" . $path;
    }
    $line = json_encode($record, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE) . "\n";
    $file = @fopen($path, "ab");
    if ($file === false) {
        $error = error_get_last();
        $reason = ($error ? $error["message"] : "it does not open");
        error_log("Contact form: cannot keep a copy in $path: $reason");
        return false;
    }
    $kept = (flock($file, LOCK_EX) && @fwrite($file, $line) === strlen($line));
    fclose($file);
    if (!$kept) {
        error_log("Contact form: cannot keep a copy in $path: the file takes no more");
    }
    return $kept;
}
// Whether the page that sent the post, named by its Origin or else its Referer, is on
// another host than this script. "null", the origin of a sandboxed frame or of a
// no-referrer page, names no host and counts as another site. A post with neither
// header is let through, for the other checks to judge.
function from_other_site() {
    if (isset($_SERVER['HTTP_ORIGIN'])) {
        $from = $_SERVER['HTTP_ORIGIN'];
    } elseif (isset($_SERVER['HTTP_REFERER'])) {
        $from = $_SERVER['HTTP_REFERER'];
    } else {
        return false;
    }
    $from_host = parse_url($from, PHP_URL_HOST);
    $host = (isset($_SERVER['HTTP_HOST']) ? preg_replace('/:[0-9]*$/', '', $_SERVER['HTTP_HOST']) : '');
    return (!is_string($from_host) || strtolower(rtrim($from_host, '.')) !== strtolower(rtrim($host, '.')));
}
// At most $limit mails in any rolling hour from one visitor address. The counts live in
// one small file per script, named after the script's path so that two forms on one
// server count apart: a line per message of the last hour, its time and the address.
// The lock makes posts that arrive together count one after the other, and a message
// is counted before it is sent, so together they never send more than the limit. When
// the file cannot be used the limit is off for this message, and the log says so.
function over_hourly_limit($limit, &$retry_after) {
    $path = sys_get_temp_dir() . '/brelvanto-' . sha1(__FILE__) . '.counts';
    $visitor = (isset($_SERVER['REMOTE_ADDR']) ? $_SERVER['REMOTE_ADDR'] : '');
    $now = time();
    $oldest = $now;
    $over = false;
    $counted = false;
    // The file holds visitors' addresses: readable by this account alone.
    $umask = umask(077);
    $file = @fopen($path, 'c+');
    umask($umask);
    if ($file !== false && @flock($file, LOCK_EX)) {
        $recent = array();
        $mine = 0;
        while (($line = fgets($file)) !== false) {
            if (preg_match('/^([0-9]+) (.*)$/', rtrim($line, "\n"), $match) === 1 && ($now - (int) $match[1]) < 3600) {
                $recent[] = $match[1] . ' ' . $match[2] . "\n";
                if ($match[2] === $visitor) {
                    $mine++;
                    $oldest = min($oldest, (int) $match[1]);
                }
            }
        }
        if ($mine >= $limit) {
            $over = true;
        } else {
            $recent[] = $now . ' ' . $visitor . "\n";
        }
        $text = implode('', $recent);
        $counted = (@ftruncate($file, 0) && @rewind($file) && @fwrite($file, $text) === strlen($text) && @fflush($file));
        flock($file, LOCK_UN);
    }
    if ($file !== false) {
        fclose($file);
    }
    if (!$counted && !$over) {
        error_log("Contact form: the counts file $path cannot be used, so the hourly limit is off for this message");
    }
    $retry_after = max(1, $oldest + 3600 - $now);
    return $over;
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
// The bot trap: people never meet the field extra_notes, bots fill in every field. A post
// without it, or with anything in it, is a bot's: it gets the confirmation page as if
// sent, so the bot learns nothing, and nothing is sent or kept. Anything but a post
// (someone opening the script's address) gets the error page, as without the trap.
$trapped = (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST' && (!isset($_POST['extra_notes']) || $_POST['extra_notes'] !== ''));
// Only posts from this site's own pages: a page elsewhere cannot send the form from a
// visitor's browser.
if (!$trapped && from_other_site()) {
    http_response_code(403);
    error_page(function () {
?>
			<font color="#FF0000">This form only takes messages sent from its own web site.</font><br>
			Please send your message from the contact page of this site.
<?php
    });
    exit;
}
// The posted fields, before the test, so that the error page can name what is wrong.
// Line breaks are kept only in the message, as CR LF, the line end mail uses.
$name=posted_text('name');
$email=posted_text('email');
$subject1=posted_text('subject');
$message=posted_text('message');
$name=str_replace(array("\r", "\n"), "", $name); $email=trim(str_replace(array("\r", "\n"), "", $email)); $subject1=str_replace(array("\r", "\n"), "", $subject1); $message=preg_replace('/\r\n?|\n/', "\r\n", $message);
// No honest visitor comes near these caps; beyond them mail servers refuse the headers,
// or one post floods the owner's mailbox.
$too_long=array();
if (characters($name) > 200) {
    $too_long[] = "Name is longer than 200 characters";
}
if (characters($email) > 254) {
    $too_long[] = "Email address is longer than 254 characters";
}
if (characters($subject1) > 300) {
    $too_long[] = "Subject is longer than 300 characters";
}
if (characters($message) > 50000) {
    $too_long[] = "Message is longer than 50000 characters";
}
// Send when every required field is filled and nothing is too long; else the error page
// at the end of the script names what is wrong.
if ($trapped || (filled($name) && is_address($email) && filled($subject1) && filled($message) && !$too_long)) {
// The hourly limit; a post the trap caught sends nothing and is not counted.
if (!$trapped && over_hourly_limit(5, $retry_after)) {
    header('Retry-After: ' . $retry_after);
    http_response_code(429);
    error_page(function () {
?>
			<font color="#FF0000">Too many messages came from your address in the last hour.</font><br>
			Please try again later.
<?php
    });
    exit;
}
// The visitor's address and host name, and the time, for the mail's last lines.
$ip=$_SERVER["REMOTE_ADDR"];
$host = gethostbyaddr($_SERVER['REMOTE_ADDR']);
$host = $ip.".".$host;
$mon=date('m');
$day=date('j');
$year=date('y');
$hour=date('g');
$min=date('i');
$sec=date('s');
$hour=$hour-2;
if($hour<=0) { $hour+=12; }
$ts = "$hour:$min:$sec on $day/$mon/$year";


// The recipient by the name the visitor chose; a name the list does not hold goes to the
// first entry. Each case holds the name as a browser posts an option's text, its blanks
// collapsed. The comparison is strict (switch (true) with ===): a switch on the text
// itself compares numeric strings as numbers, and "01" or "1e0" would reach "1".
// The kept copy names the recipient too, by the entry's name.
$sendto=posted_text('sendto');
switch (true)
{
case $sendto === "Sales":
  $to="sales@example.com"; $recipient="Sales";
  break;
case $sendto === "Support":
  $to="help@example.com"; $recipient="Support";
  break;
default:
  $to="sales@example.com"; $recipient="Sales";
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
// mail allows, else quoted-printable.
$headers = reply_to($name, $email) . "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: ";
if (preg_match('/[^\r\n]{999}/', $body) === 1) {
    $headers .= "quoted-printable";
    $body = quoted_printable_encode($body);
} else {
    $headers .= "8bit";
}
// The site's own address sends, envelope included (sendmail's -f), so that SPF and
// DMARC align and bounces come back to it; the visitor stays in Reply-To.
$headers = "From: webform@example.com\r\n" . $headers;
// The copy is kept before the mail goes, so that a failed send loses nothing; its
// result follows on a line of its own.
$copy = array("id" => bin2hex(random_bytes(8)), "time" => gmdate("Y-m-d\TH:i:s\Z"), "ip" => $ip, "recipient" => $recipient, "to" => $to, "name" => $name, "email" => $email, "subject" => $subject1, "message" => $message);
$kept = (!$trapped && keep_copy("../private/messages.jsonl", $copy));
// One mail through PHP's mail(), that is the server's sendmail. When PHP has no mail(),
// or the send fails, the visitor reads that it could not be sent, and the error log
// names the recipient, never the visitor's text.
// A post the trap caught is answered as if sent, and nothing goes out.
$sent = ($trapped || (function_exists('mail') && mail($to, header_text($subject, 9), $body, $headers, "-f" . escapeshellarg("webform@example.com"))));
if (!$sent) {
    error_log("Contact form: the mail to $to could not be sent");
}
if ($kept) {
    keep_copy("../private/messages.jsonl", array("id" => $copy["id"], "sent" => $sent));
}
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
      <p><center><b><font color="#000000"><?php echo $sent ? "Email was sucesfully sent to: " . htmlspecialchars($to) : "The email could not be sent. Please try again later."; ?></font></b></center><p>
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
