<?php
// The least a contact form's handler must do for one post: read the four fields, check them, encode the mail, one mail().
// With ?from, the mail goes from the site's own address, envelope included (-f), as a script built with --from sends it.
$f = array();
foreach (array('name', 'email', 'subject', 'message') as $k) {
    $f[$k] = (isset($_POST[$k]) && is_string($_POST[$k])) ? $_POST[$k] : "";
}
if (preg_match('//u', implode("", $f)) !== 1 || trim($f['name']) === "" || trim($f['subject']) === "" || trim($f['message']) === "" || strlen($f['message']) > 200000 || filter_var($f['email'], FILTER_VALIDATE_EMAIL) === false) {
    exit("Email message wasn't sent");
}
$subject = "=?UTF-8?B?" . base64_encode("[webform] " . str_replace(array("\r", "\n"), "", $f['subject'])) . "?=";
$body = "Message from: " . str_replace(array("\r", "\n"), "", $f['name']) . "\r\nE-mail: " . $f['email'] . "\r\n\r\nMessage:\r\n" . $f['message'];
$headers = (isset($_GET['from']) ? "From: site@example.com\r\n" : "") . "Reply-To: <" . $f['email'] . ">\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64";
$sent = (isset($_GET['from']) ? mail("owner@example.com", $subject, chunk_split(base64_encode($body)), $headers, "-fsite@example.com") : mail("owner@example.com", $subject, chunk_split(base64_encode($body)), $headers));
echo ($sent ? "Email was sucesfully sent" : "Email not sent"), "<br>", nl2br(htmlspecialchars($f['message']));
