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
$trapped = isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST' && (!isset($_POST['extra_notes']) || $_POST['extra_notes'] !== '');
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
if ($trapped || (filled($name) && is_address($email) && filled($message) && !$too_long)) {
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
case $sendto === "Sales & Marketing":
  $to="sales@example.com";
  break;
case $sendto === "Kundeservice Ærø":
  $to="dk@example.com";
  break;
default:
  $to="sales@example.com";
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
$sent = $trapped || function_exists('mail') && mail($to, header_text($subject, 9), $body, $headers);
if (!$sent) { error_log("Contact form: the mail to $to could not be sent"); }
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
