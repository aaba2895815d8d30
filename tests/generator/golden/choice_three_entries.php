<?php
$name=$_POST['name'];
$email=$_POST['email'];
$subject1=$_POST['subject'];
$message=$_POST['message'];
$name=str_replace(array("\r", "\n"), "", $name); $email=str_replace(array("\r", "\n"), "", $email); $subject1=str_replace(array("\r", "\n"), "", $subject1);
if ($_POST['email'] != "" && $_POST['message']) {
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


switch (true)
{
case $_POST['sendto'] === "Sales":
  $to="sales@example.com";
  break;
case $_POST['sendto'] === "R&D \"Lab\" \$x\\y":
  $to="rd@example.com";
  break;
case $_POST['sendto'] === "Über Büro":
  $to="b\"\$@example.com";
  break;
default:
  $to="sales@example.com";
}
 
$subject="\$[web]"." $subject1";

$body="
Message from: $name
Subject: $subject1
E-mail: $email

Message: 
$message

Host: $host
Time: $ts";

$email = "Reply-To: $name <$email>";
$sent = mail($to, $subject, $body, $email);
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
      <p><center><b><font color="#000000"><?php echo $sent ? "Email was sucesfully sent to: $to" : "The email could not be sent. Please try again later."; ?></font></b></center><p>
      <b>Subject:</b> <?php echo htmlspecialchars($subject1); ?><br>
      <b>From:</b> <?php echo htmlspecialchars($_POST['email']); ?> <br>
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
				If ($email == "") 
					echo "Email feild is empty<br>";

				if ($message == "") 
					echo "Message feild is empty<br>";	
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
