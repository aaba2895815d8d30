#!/usr/bin/env python3
"""Scripts that send through a mail server, under the real PHP interpreter: posts through
php-cgi to Debian's Exim as a private daemon on loopback (STARTTLS on one port, TLS from the
first byte on another, AUTH PLAIN and LOGIN), the mail read back from its Maildir with Python's
email package, and to a scripted server that misbehaves the ways real ones and people in
between do. sendmail is capture_sendmail.sh, which must stay unused: nothing goes through mail().

    tst_php_smtp.py --build-tool BRELVANTO_BUILD --php PHP --php-cgi PHP_CGI [unittest args]
"""

import base64
import email.utils
import json
import os
import re
import shutil
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "lib"))
import php_cgi  # noqa: E402
from php_cgi import TOOLS, php_settings, run  # noqa: E402
from read_mail import read_mail  # noqa: E402
from smtp_servers import Certificates, EximDaemon, ScriptedServer, free_port  # noqa: E402

# A server that accepts and never answers holds a post for the script's whole bound of 24 s.
php_cgi.TIMEOUT = 60

SENDER = "webform@site.example.com"
LOGIN = "webform"
PASSWORD = 'pa$$ "w0rd" {x} \\ ü'
COMPLETE = {
    "name": "Ann Visitor",
    "email": "ann@example.org",
    "subject": "Hello",
    "message": "A question about rooms.",
}
NOT_SENT = "The email could not be sent. Please try again later."
SECRETS = [PASSWORD.encode(), base64.b64encode(PASSWORD.encode()),
           base64.b64encode(b"\0" + LOGIN.encode() + b"\0" + PASSWORD.encode())]


class Site:
    """A web root with the script, the credentials file one folder up as README says to upload
    it, the kept copies, the captured mails and PHP's log."""

    def __init__(self, folder, args, port=None, move_credentials=True):
        self.folder = folder
        self.root = os.path.join(folder, "www")
        os.makedirs(self.root)
        self.mails = os.path.join(folder, "mails")
        os.makedirs(self.mails)
        self.log = os.path.join(folder, "php-errors.log")
        password_file = os.path.join(folder, "password.txt")
        with open(password_file, "w", encoding="utf-8") as f:
            f.write(PASSWORD + "\n")
        self.script, self.snippet = php_cgi.build(
            self.root, ["--to", "owner@example.com", "--from", SENDER, "--keep",
                        "../messages.jsonl", "--smtp-user", LOGIN,
                        "--smtp-password-file", password_file, *args])
        with open(self.script, "rb") as f:
            self.text = f.read()
        if port is not None:
            # Built for 465, which takes root to listen on; the test's server is elsewhere.
            self.text = self.text.replace(b'"port" => 465,', b'"port" => %d,' % port)
            with open(self.script, "wb") as f:
                f.write(self.text)
        self.credentials = os.path.join(self.root, "contact-smtp.php")
        if move_credentials:
            shutil.move(self.credentials, os.path.join(folder, "contact-smtp.php"))
            self.credentials = os.path.join(folder, "contact-smtp.php")

    def post(self, fields=COMPLETE, ini=()):
        body = urllib.parse.urlencode(list(fields.items()), encoding="utf-8").encode()
        settings = php_settings(self.log, self.mails, display_errors=True)
        for setting in ini:
            settings += ["-d", setting]
        if os.path.exists(self.log):
            os.remove(self.log)
        started = time.monotonic()
        output, reports = php_cgi.request(self.script, settings, body)
        page = php_cgi.Page(output)
        page.seconds = time.monotonic() - started
        page.log = reports
        if os.path.exists(self.log):
            with open(self.log, encoding="utf-8") as f:
                page.log += f.read()
        page.mailed = os.listdir(self.mails)
        return page

    def copies(self):
        with open(os.path.join(self.folder, "messages.jsonl"), encoding="utf-8") as f:
            return [json.loads(line) for line in f]


class SmtpCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._shared = tempfile.TemporaryDirectory(prefix="brelvanto-smtp-")
        cls.certificates = Certificates(cls._shared.name)

    @classmethod
    def tearDownClass(cls):
        cls._shared.cleanup()

    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="brelvanto-smtp-")
        self.folder = self._folder.name

    def tearDown(self):
        self._folder.cleanup()

    def site(self, *args, **kwargs):
        return Site(os.path.join(self.folder, "site%d" % len(os.listdir(self.folder))), args,
                    **kwargs)

    def assertNoSecret(self, data, where):
        if isinstance(data, str):
            data = data.encode("utf-8")
        for secret in SECRETS:
            self.assertNotIn(secret, data, f"the password stands in {where}")

    def assertFailed(self, site, page, stage):
        """The visitor's page says the mail could not be sent, and nothing else went wrong:
        one line in the log naming the stage, no password, nothing through mail()."""
        self.assertEqual(page.title(), "Email not sent", page.page)
        self.assertIn(NOT_SENT, page.page)
        self.assertNotIn("smtp", page.page.lower())
        lines = [line for line in page.log.split("\n") if line]
        self.assertEqual(len(lines), 1, page.log)
        self.assertRegex(lines[0], r"Contact form: the mail to owner@example\.com could not be "
                                   r"sent through [^ ]+: " + re.escape(stage))
        for shown in ("Warning", "Notice", "Deprecated", "Fatal"):
            self.assertNotIn(shown, page.log + page.page)
        self.assertNoSecret(page.log, "the log")
        self.assertNotIn(COMPLETE["message"], page.log)
        self.assertEqual(page.mailed, [])
        self.assertEqual(site.copies()[-1]["sent"], False)
        return lines[0]


class EximSubmission(SmtpCase):
    """Debian's Exim takes the mail over STARTTLS on its submission port and over TLS from the
    first byte, after AUTH PLAIN, and delivers it as posted."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.exim = EximDaemon(os.path.join(cls._shared.name, "exim"), cls.certificates, LOGIN,
                              PASSWORD)

    @classmethod
    def tearDownClass(cls):
        cls.exim.stop()
        super().tearDownClass()

    def delivered(self, site, fields):
        page = site.post(fields)
        self.assertEqual(page.log, "", "PHP or the script reported something")
        self.assertEqual(page.title(), "Email Sent", page.page)
        self.assertEqual(page.mailed, [], "the mail went through mail()")
        messages = self.exim.delivered()
        self.assertEqual(len(messages), 1, self.exim.log())
        mail = read_mail(messages[0])
        self.assertEqual(mail["defects"], [], messages[0])
        return mail, messages[0]

    def test_both_ports_deliver_every_text_as_posted(self):
        long_text = ("Grüße, Привет, 東京 👋🏽 " * 2500)[:50000]
        posts = [
            ("German, Cyrillic, CJK and emoji", "Jürgen Groß 👋🏽", "Ёжик 東京 Grüße 🎉",
             "Zeile eins\r\nПривет мир\r\n東京タワー 🗼\r\n"),
            ("lines that start with dots", "Dot Person", "Dots",
             ".\r\n.. two\r\n.starts with a dot\r\nend"),
            ("50,000 characters", "Long Writer", "Long", long_text),
        ]
        for port_name in ("starttls", "tls"):
            if port_name == "starttls":
                site = self.site("--smtp", "localhost:%d" % self.exim.starttls,
                                 "--smtp-ca", self.certificates.ca)
            else:
                site = self.site("--smtp", "localhost:465", "--smtp-ca", self.certificates.ca,
                                 port=self.exim.tls)
            for label, name, subject, message in posts:
                with self.subTest(port=port_name, text=label):
                    mail, raw = self.delivered(site, {"name": name, "email": "ann@example.org",
                                                      "subject": subject, "message": message})
                    headers = mail["headers"]
                    self.assertEqual(headers["from"], SENDER)
                    self.assertEqual(headers["to"], "owner@example.com")
                    self.assertEqual(headers["return-path"], "<" + SENDER + ">")
                    self.assertEqual(headers["subject"], "[webform] " + subject)
                    self.assertRegex(headers["message-id"], r"^<[0-9a-f]{32}@site\.example\.com>$")
                    sent_at = email.utils.parsedate_to_datetime(headers["date"])
                    self.assertLess(abs(time.time() - sent_at.timestamp()), 120)
                    self.assertEqual(mail["replyTo"], [{"name": name,
                                                        "address": "ann@example.org"}])
                    self.assertIn("\nMessage: \n" + message.replace("\r\n", "\n") + "\n",
                                  mail["body"])
                    self.assertEqual(site.copies()[-1]["sent"], True)
                    self.assertNoSecret(raw, "the mail")
            self.assertRegex(self.exim.log(), r"P=esmtpsa X=TLS1\.[23]:.* A=plain:webform")

    def test_the_password_is_only_in_the_credentials_file(self):
        site = self.site("--smtp", "localhost:%d" % self.exim.starttls,
                         "--smtp-ca", self.certificates.ca)
        self.assertNoSecret(site.text, "the script")
        self.assertNoSecret(site.snippet, "the snippet")
        self.assertEqual(os.stat(site.credentials).st_mode & 0o777, 0o600)
        lint = run([TOOLS.php, "-n", "-l", site.credentials])
        self.assertEqual(lint.returncode, 0, lint.stdout)
        # Asked for by a visitor, the file runs and shows nothing.
        output, _ = php_cgi.request(site.credentials, php_settings(site.log, site.mails, True),
                                    method="GET")
        self.assertEqual(php_cgi.Page(output).page, "")
        self.delivered(site, COMPLETE)

    def test_a_wrong_password_is_a_logged_failure(self):
        site = self.site("--smtp", "localhost:%d" % self.exim.starttls,
                         "--smtp-ca", self.certificates.ca)
        with open(site.credentials, "w") as f:
            f.write('<?php return array("password" => "not it");\n')
        self.assertFailed(site, site.post(), "login: 535")
        self.assertEqual(self.exim.delivered(wait=0), [])


class BrokenServers(SmtpCase):
    """One table of servers that misbehave, and what the script must then do: never send a
    login in the clear or to a server whose certificate does not check out, never send what it
    should not, and answer the visitor with the could-not-be-sent page within its bound."""

    CASES = [
        # name, server behaviour, the stage logged, the commands the server may see
        ("no STARTTLS offered", dict(offer=["AUTH PLAIN LOGIN", "8BITMIME"]),
         "TLS: the server offers no STARTTLS", ["EHLO site.example.com"]),
        ("bytes injected after STARTTLS's 220", dict(after_starttls=b"250 2.7.0 Ok, go on\r\n"),
         "TLS: the server sent more after its 220", ["EHLO site.example.com", "STARTTLS"]),
        ("a certificate for another name", dict(certificate="other_name"),
         "TLS: Peer certificate subjectAltName did not match",
         ["EHLO site.example.com", "STARTTLS"]),
        ("a certificate from an unknown CA", dict(certificate="unknown_ca"),
         "TLS: SSL operation failed", ["EHLO site.example.com", "STARTTLS"]),
        ("a wrong password over AUTH PLAIN", dict(auth="535 5.7.8 Authentication failed",
                                                  auth_echo=True),
         "login: 535 5.7.8 Authentication failed", None),
        ("a wrong password over AUTH LOGIN", dict(offer_tls=["AUTH LOGIN"], auth_echo=True,
                                                  auth="535 5.7.8 Authentication failed"),
         "login: 535", None),
        ("no AUTH offered inside TLS", dict(offer_tls=["8BITMIME"]),
         "login: the server offers neither", None),
        ("a refused recipient", dict(recipient="550 5.1.1 <owner@example.com>: unknown"),
         "recipient: 550 5.1.1", None),
        ("a server that accepts and never answers", dict(greeting=None),
         "connect: no reply in time", []),
        ("a reply of too many lines", dict(reply_lines=150),
         "TLS: a reply of more than 100 lines", None),
        ("a refused connection", None, "connect: Connection refused", []),
    ]

    def test_each_broken_server(self):
        for name, behaviour, stage, commands in self.CASES:
            with self.subTest(name):
                if behaviour is None:
                    server = None
                    port = free_port()
                else:
                    if "certificate" in behaviour:
                        behaviour = dict(behaviour, certificate=getattr(
                            self.certificates, behaviour["certificate"]))
                    server = ScriptedServer(self.certificates, **behaviour)
                    port = server.port
                try:
                    site = self.site("--smtp", "localhost:%d" % port,
                                     "--smtp-ca", self.certificates.ca)
                    page = site.post()
                finally:
                    if server is not None:
                        server.stop()
                self.assertFailed(site, page, stage)
                self.assertLess(page.seconds, 30)
                if server is None:
                    continue
                self.assertEqual(server.messages, [], "a mail was sent")
                self.assertNotIn(b"AUTH", server.clear.upper(), "a login went in the clear")
                self.assertNoSecret(server.clear, "the clear text")
                if commands is not None:
                    self.assertEqual(server.commands, commands)
                if stage.startswith("login"):
                    # The login went inside TLS, and the password never reached the log even
                    # though the server repeated it.
                    self.assertTrue(server.secret)

    def test_multi_line_replies_are_read_whole(self):
        with ScriptedServer(self.certificates, multiline=True,
                            greeting=["brelvanto.test ESMTP", "second line", "third"]) as server:
            site = self.site("--smtp", "localhost:%d" % server.port,
                             "--smtp-ca", self.certificates.ca)
            page = site.post()
        self.assertEqual(page.log, "")
        self.assertEqual(page.title(), "Email Sent")
        self.assertEqual(len(server.messages), 1)
        self.assertEqual([c.split(" ")[0] for c in server.commands],
                         ["EHLO", "STARTTLS", "EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"])
        self.assertIn(b"\r\nMessage: \r\nA question about rooms.\r\n", server.messages[0])
        self.assertTrue(server.messages[0].endswith(b"\r\n.\r\n"))

    def test_implicit_tls_checks_the_certificate_before_a_byte(self):
        with ScriptedServer(self.certificates, implicit=True,
                            certificate=self.certificates.unknown_ca) as server:
            site = self.site("--smtp", "localhost:465", "--smtp-ca", self.certificates.ca,
                             port=server.port)
            page = site.post()
        self.assertFailed(site, page, "TLS: SSL operation failed")
        self.assertEqual(server.commands, [])


class MissingParts(SmtpCase):
    """A server whose PHP lacks a part the script needs: a failed send, logged, and never a
    PHP notice or error."""

    def test_each_missing_part(self):
        with ScriptedServer(self.certificates) as server:
            for name, move, credentials, ini, stage in (
                    ("no credentials file", False, None, (), "login: the credentials file"),
                    ("a credentials file that returns no array", True, "<?php return 5;\n", (),
                     "login: the credentials file"),
                    ("a credentials file that does not parse", True, "<?php return (;\n", (),
                     "login: the credentials file"),
                    ("stream_socket_client disabled", True, None,
                     ("disable_functions=stream_socket_client",),
                     "connect: this PHP does not allow stream_socket_client"),
                    ("stream_select disabled", True, None,
                     ("disable_functions=stream_select",),
                     "connect: this PHP does not allow stream_select")):
                with self.subTest(name):
                    site = self.site("--smtp", "localhost:%d" % server.port,
                                     "--smtp-ca", self.certificates.ca, move_credentials=move)
                    if not move:
                        os.remove(site.credentials)
                    elif credentials is not None:
                        with open(site.credentials, "w") as f:
                            f.write(credentials)
                    self.assertFailed(site, site.post(ini=ini), stage)
            self.assertEqual(server.messages, [])


    def test_without_random_bytes_the_mail_still_goes(self):
        with ScriptedServer(self.certificates) as server:
            site = self.site("--smtp", "localhost:%d" % server.port,
                             "--smtp-ca", self.certificates.ca)
            page = site.post(ini=("disable_functions=random_bytes",))
        self.assertEqual(page.log, "")
        self.assertEqual(page.title(), "Email Sent")
        self.assertEqual(len(server.messages), 1)
        self.assertRegex(server.messages[0], rb"\r\nMessage-ID: <[0-9a-f]{32}@site\.example\.com>\r\n")


class LocalRelay(SmtpCase):
    """Plain text to a relay on the web server itself, without a login."""

    def test_plain_text_to_localhost(self):
        with ScriptedServer(self.certificates, offer=["8BITMIME"]) as server:
            site_folder = os.path.join(self.folder, "relay")
            os.makedirs(os.path.join(site_folder, "www"))
            script, _ = php_cgi.build(os.path.join(site_folder, "www"), [
                "--to", "owner@example.com", "--from", SENDER,
                "--smtp", "127.0.0.1:%d" % server.port, "--smtp-plain"])
            self.assertFalse(os.path.exists(os.path.join(site_folder, "www",
                                                         "contact-smtp.php")))
            log = os.path.join(site_folder, "log")
            mails = os.path.join(site_folder, "mails")
            os.makedirs(mails)
            body = urllib.parse.urlencode(COMPLETE).encode()
            output, reports = php_cgi.request(script, php_settings(log, mails, True), body)
        self.assertEqual(reports, "")
        self.assertFalse(os.path.exists(log))
        self.assertEqual(php_cgi.Page(output).title(), "Email Sent")
        self.assertEqual([c.split(" ")[0] for c in server.commands],
                         ["EHLO", "MAIL", "RCPT", "DATA", "QUIT"])


class Lint(SmtpCase):
    def test_every_kind_of_server_lints(self):
        for args in (["--smtp", "smtp.example.com"], ["--smtp", "[2001:db8::1]:465"],
                     ["--smtp", "mail.example.com:2525", "--smtp-ca", "/etc/ssl/relay-ca.pem",
                      "--smtp-credentials", "../../private/smtp.php"]):
            with self.subTest(args=args):
                site = self.site(*args, move_credentials=False)
                result = run([TOOLS.php, "-n", "-l", site.script])
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertIn(b"smtp_send($smtp", site.text)
                self.assertNotIn(b"mail($to", site.text)


if __name__ == "__main__":
    php_cgi.main()
