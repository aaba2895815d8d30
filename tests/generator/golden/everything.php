<?php
function posted_text($field) {
    if (!isset($_POST[$field]) || !is_string($_POST[$field])) {
        return "";
    }
    $text = $_POST[$field];
    if (preg_match('//u', $text) !== 1) {
        $text = (string) preg_replace_callback('/(?:[\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}|\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2}){1,50}+|[\x80-\xFF]/', function ($m) { return strlen($m[0]) == 1 && ord($m[0]) > 127 ? "\u{FFFD}" : $m[0]; }, $text);
    }
    return (string) preg_replace('/[\x00-\x08\x0B\x0C\x0E-\x1F\x7F]|\xC2[\x80-\x9F]/', "", $text);
}
function filled($text) {
    return preg_match('/\S/u', $text) === 1;
}
function characters($text) {
    return strlen($text) - array_sum(array_slice(count_chars($text), 128, 64));
}
function is_address($text) {
    return filter_var($text, FILTER_VALIDATE_EMAIL) !== false;
}
function header_text($text, $used) {
    if (preg_match('/^[\x20-\x7E]*$/', $text) && strpos($text, "=?") === false) {
        return $text;
    }
    $words = array();
    $word = "";
    $room = 76 - $used;
    preg_match_all('/./su', $text, $characters);
    foreach ($characters[0] as $character) {
        if ($word !== "" && 12 + 4 * ceil((strlen($word) + strlen($character)) / 3) > $room) {
            $words[] = "=?UTF-8?B?" . base64_encode($word) . "?=";
            $word = "";
            $room = 75;
        }
        $word .= $character;
    }
    $words[] = "=?UTF-8?B?" . base64_encode($word) . "?=";
    return implode("\r\n ", $words);
}
function reply_to($name, $address) {
    if (!is_address($address)) {
        return "";
    }
    if ($name === "") {
        return "Reply-To: <$address>\r\n";
    }
    $word = "[A-Za-z0-9!#$%&'*+\/=?^_`{|}~-]+";
    if (preg_match("/^$word( $word)*$/", $name) && strpos($name, "=?") === false) {
        return "Reply-To: $name <$address>\r\n";
    }
    if (preg_match('/^[\x20-\x7E]*$/', $name) && strpos($name, "=?") === false) {
        return "Reply-To: \"" . addcslashes($name, "\"\\") . "\" <$address>\r\n";
    }
    return "Reply-To: " . header_text($name, 10) . "\r\n <$address>\r\n";
}
function keep_copy($path, $record) {
    if (!preg_match('~^(/|\\\\|[A-Za-z]:[\\\\/])~', $path)) {
        $path = __DIR__ . "/" . $path;
    }
    $line = json_encode($record, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE) . "\n";
    $file = @fopen($path, "ab");
    if ($file === false) {
        $error = error_get_last();
        error_log("Contact form: cannot keep a copy in $path: " . ($error ? $error["message"] : "it does not open"));
        return false;
    }
    $kept = flock($file, LOCK_EX) && @fwrite($file, $line) === strlen($line);
    fclose($file);
    if (!$kept) {
        error_log("Contact form: cannot keep a copy in $path: the file takes no more");
    }
    return $kept;
}
$trapped = isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST' && (!isset($_POST['extra_notes']) || $_POST['extra_notes'] !== '');
$site_from = isset($_SERVER['HTTP_ORIGIN']) ? $_SERVER['HTTP_ORIGIN'] : (isset($_SERVER['HTTP_REFERER']) ? $_SERVER['HTTP_REFERER'] : null);
if ($site_from !== null) {
  $site_from_host = parse_url($site_from, PHP_URL_HOST);
  $site_host = isset($_SERVER['HTTP_HOST']) ? preg_replace('/:[0-9]*$/', '', $_SERVER['HTTP_HOST']) : '';
  $other_site = !is_string($site_from_host) || strtolower(rtrim($site_from_host, '.')) !== strtolower(rtrim($site_host, '.'));
} else {
  $other_site = false;
}
if (!$trapped && $other_site) {
  http_response_code(403);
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
			<font color="#FF0000">This form only takes messages sent from its own web site.</font><br>
			Please send your message from the contact page of this site.
		<p>
		Email message wasn't sent
      
    </td>
  </tr>
</table>
</body>
</html>
<?php
  exit;
}
$name=posted_text('name');
$email=posted_text('email');
$subject1=posted_text('subject');
$message=posted_text('message');
$name=str_replace(array("\r", "\n"), "", $name); $email=trim(str_replace(array("\r", "\n"), "", $email)); $subject1=str_replace(array("\r", "\n"), "", $subject1); $message=preg_replace('/\r\n?|\n/', "\r\n", $message);
$too_long=array();
if (characters($name) > 200) { $too_long[] = "Name is longer than 200 characters"; }
if (characters($email) > 254) { $too_long[] = "Email address is longer than 254 characters"; }
if (characters($subject1) > 300) { $too_long[] = "Subject is longer than 300 characters"; }
if (characters($message) > 50000) { $too_long[] = "Message is longer than 50000 characters"; }
if ($trapped || (filled($name) && is_address($email) && filled($subject1) && filled($message) && !$too_long)) {
$over_limit = false;
if (!$trapped) {
  $flood_path = sys_get_temp_dir() . '/brelvanto-' . sha1(__FILE__) . '.counts';
  $flood_visitor = isset($_SERVER['REMOTE_ADDR']) ? $_SERVER['REMOTE_ADDR'] : '';
  $flood_now = time();
  $flood_ok = false;
  $flood_umask = umask(077);
  $flood_file = @fopen($flood_path, 'c+');
  umask($flood_umask);
  if ($flood_file !== false && @flock($flood_file, LOCK_EX)) {
    $flood_recent = array();
    $flood_oldest = $flood_now;
    $flood_mine = 0;
    while (($flood_line = fgets($flood_file)) !== false) {
      if (preg_match('/^([0-9]+) (.*)$/', rtrim($flood_line, "\n"), $flood_match) && $flood_now - (int)$flood_match[1] < 3600) {
        $flood_recent[] = $flood_match[1] . ' ' . $flood_match[2] . "\n";
        if ($flood_match[2] === $flood_visitor) {
          $flood_mine++;
          $flood_oldest = min($flood_oldest, (int)$flood_match[1]);
        }
      }
    }
    if ($flood_mine >= 5) {
      $over_limit = true;
    } else {
      $flood_recent[] = $flood_now . ' ' . $flood_visitor . "\n";
    }
    $flood_text = implode('', $flood_recent);
    $flood_ok = @ftruncate($flood_file, 0) && @rewind($flood_file) && @fwrite($flood_file, $flood_text) === strlen($flood_text) && @fflush($flood_file);
    flock($flood_file, LOCK_UN);
  }
  if ($flood_file !== false) {
    fclose($flood_file);
  }
  if (!$flood_ok && !$over_limit) {
    error_log("Contact form: the counts file $flood_path cannot be used, so the hourly limit is off for this message");
  }
}
if ($over_limit) {
  header('Retry-After: ' . max(1, $flood_oldest + 3600 - $flood_now));
  http_response_code(429);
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
			<font color="#FF0000">Too many messages came from your address in the last hour.</font><br>
			Please try again later.
		<p>
		Email message wasn't sent
      
    </td>
  </tr>
</table>
</body>
</html>
<?php
  exit;
}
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

$headers = reply_to($name, $email) . "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: ";
if (preg_match('/[^\r\n]{999}/', $body)) { $headers .= "quoted-printable"; $body = quoted_printable_encode($body); } else { $headers .= "8bit"; }
$headers = "From: webform@example.com\r\n" . $headers;
$copy = array("id" => bin2hex(random_bytes(8)), "time" => gmdate("Y-m-d\TH:i:s\Z"), "ip" => $ip, "recipient" => $recipient, "to" => $to, "name" => $name, "email" => $email, "subject" => $subject1, "message" => $message);
$kept = !$trapped && keep_copy("../private/messages.jsonl", $copy);
$sent = $trapped || function_exists('mail') && mail($to, header_text($subject, 9), $body, $headers, "-f" . escapeshellarg("webform@example.com"));
if (!$sent) { error_log("Contact form: the mail to $to could not be sent"); }
if ($kept) { keep_copy("../private/messages.jsonl", array("id" => $copy["id"], "sent" => $sent)); }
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
		<p>
		Email message wasn't sent
      
    </td>
  </tr>
</table>
</body>
</html>

<?php
}
?>
