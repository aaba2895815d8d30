#pragma once

#include "TextLines.h"

// The script's own SMTP client, for a script that sends through a mail server: PHP functions
// made of what every PHP has (stream_socket_client, stream_socket_enable_crypto,
// stream_set_timeout, base64_encode). smtp_send($smtp, $to, $subject, $body, $headers) sends
// one mail over STARTTLS, TLS from the first byte or, to a local relay, plain text, logs in
// when a login is set, and gives true when the server took the mail; otherwise it writes one
// line to the error log naming the stage and the server's reply and gives false.
namespace brelvanto {

void AppendSmtpClient(TTextLines& L);

} // namespace brelvanto
