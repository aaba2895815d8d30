#!/usr/bin/env python3
"""Runs the mail handler scripts that brelvanto-build writes under the real PHP interpreter.

Every script is checked with "php -l", then answers real form posts through php-cgi, with
sendmail replaced by tests/lib/capture_sendmail.sh so that each mail lands in a folder instead
of the network. Each mail is read back as a mail client reads it, with Python's email package
and policy=default (tests/lib/read_mail.py). PHP reports every warning, notice and deprecation
into a log that must stay empty, and shows them on the page too (display_errors).

    tst_php_form.py --build-tool BRELVANTO_BUILD --php PHP --php-cgi PHP_CGI [unittest args]
"""

import base64
import concurrent.futures
import datetime
import html
import json
import os
import re
import shlex
import shutil
import sys
import tempfile
import unittest
import urllib.parse
import zoneinfo

HERE = os.path.dirname(os.path.abspath(__file__))
LIB = os.path.join(os.path.dirname(HERE), "lib")
sys.path.insert(0, LIB)
import php_cgi  # noqa: E402
from php_cgi import TOOLS, run  # noqa: E402
from php_post import post  # noqa: E402
from read_mail import read_mail  # noqa: E402

FIELDS = ("name", "email", "subject", "message")
EMPTY_LINES = {
    "name": "Name feild is empty<br>",
    "email": "Email feild is empty<br>",
    "subject": "Subject feild is empty<br>",
    "message": "Message feild is empty<br>",
}
NOT_AN_ADDRESS = "Email address is not valid<br>"
TOO_LONG = {
    "name": "Name is longer than 200 characters<br>",
    "email": "Email address is longer than 254 characters<br>",
    "subject": "Subject is longer than 300 characters<br>",
    "message": "Message is longer than 50000 characters<br>",
}
SENT = "Email was sucesfully sent"
SENT_TO = SENT + " to: "
NOT_SENT = "The email could not be sent. Please try again later."
MIME_HEADERS = ["MIME-Version", "Content-Type", "Content-Transfer-Encoding"]

# Values that need escaping on their way into a PHP string literal or the snippet's HTML.
AWKWARD_PREFIX = '  [web  "form" $x {$y} \\ & <b> Grüße]  '
# The most a receiving address can hold: the build takes only one plain address.
AWKWARD_ADDRESS = "o.brien+x=y_z-co@mail-1.example.com"

# A well-formed post with every field filled, itself awkward for PHP and HTML.
COMPLETE = {
    "name": 'Zoë "Z" O\'Neil {$x} $y \\',
    "email": "zoe@example.org",
    "subject": 'Grüße {$subject1} "now" $5 \\',
    "message": "Line one\r\nLine two with $to and {$x}",
}


def php_escaped(text):
    """The text as the script's HTML escaping gives it under PHP 8's default flags."""
    return html.escape(text, quote=True).replace("&#x27;", "&#039;")


def posted_option_text(option_html):
    """What a browser posts for an <option> without a value: its text, HTML-decoded, with
    ASCII whitespace stripped from the ends and every inner run made one blank."""
    return re.sub(r"[ \t\n\f\r]+", " ", html.unescape(option_html)).strip(" ")


def build(folder, *args, name="contact.php"):
    """Writes a script with brelvanto-build; gives its path and the snippet's lines."""
    path, snippet = php_cgi.build(folder, args, name=name)
    return path, snippet.split("\n")[:-1]


def expected_times(before, after, zone="UTC"):
    """The time stamps the script may form between the two moments: the server's local time
    in the zone, on a 24-hour clock, with the zone's abbreviation, and the day."""
    stamps = set()
    t = before.replace(microsecond=0)
    while t <= after:
        local = t.astimezone(zoneinfo.ZoneInfo(zone))
        stamps.add(f"{local:%H:%M:%S} {local.tzname()} on {local.day}/{local:%m}/{local:%y}")
        t += datetime.timedelta(seconds=1)
    return stamps


class PhpCase(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="brelvanto-php-")
        self.folder = self._folder.name

    def tearDown(self):
        self._folder.cleanup()

    def assertQuiet(self, response):
        self.assertEqual(response.log, "", "PHP reported warnings, notices or deprecations")
        for shown in ("Warning:", "Notice:", "Deprecated:", "Fatal error", self.folder):
            self.assertNotIn(shown, response.page)

    def assertErrorPage(self, response, named, invalid_email=False, too_long=()):
        """The error page, naming exactly the fields in named as empty, the email as not an
        address when invalid_email, and the fields in too_long as too long; no mail."""
        self.assertEqual(response.title(), "Contact email error")
        self.assertIn("Email message wasn't sent", response.page)
        for field, line in EMPTY_LINES.items():
            self.assertEqual(line in response.page, field in named,
                             f"{line!r} on the error page; expected only {named}")
        self.assertEqual(NOT_AN_ADDRESS in response.page, invalid_email, response.page)
        for field, line in TOO_LONG.items():
            self.assertEqual(line in response.page, field in too_long,
                             f"{line!r} on the error page; expected only {too_long}")
        self.assertEqual(response.mails, [])

    def assertSent(self, response):
        """The confirmation page and exactly one mail; gives the mail."""
        self.assertQuiet(response)
        self.assertEqual(response.title(), "Email Sent", response.page)
        self.assertEqual(len(response.mails), 1)
        return response.mails[0]


class Lint(PhpCase):
    """php -l accepts every script, whatever the values and the required fields."""

    def assertLints(self, path):
        result = run([TOOLS.php, "-n", "-l", path])
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        self.assertIn(b"No syntax errors detected", result.stdout)

    def test_awkward_values(self):
        rows = [
            ("single", ["--to", AWKWARD_ADDRESS, "--prefix", AWKWARD_PREFIX]),
            ("empty prefix", ["--to", "a@example.com", "--prefix", ""]),
            ("trailing backslash", ["--to", "a@example.com", "--prefix", "cost $\\"]),
            ("choice", ["--choice", 'Say "hi" $x {$y} \\', AWKWARD_ADDRESS,
                        "--choice", "Ünïcödé  & <b>", "b@example.com",
                        "--prefix", AWKWARD_PREFIX]),
            ("sender and copy file", ["--to", "a@example.com", "--from", "s+f@example.com",
                                      "--keep", 'c/$x "q" {$y} \\.jsonl']),
            ("choice, sender and copy file", ["--choice", 'Say "hi" $x {$y} \\', "a@b.org",
                                              "--from", "s@example.com", "--keep", "m.jsonl"]),
        ]
        for label, args in rows:
            with self.subTest(label):
                self.assertLints(build(self.folder, *args)[0])

    def test_every_set_of_required_fields(self):
        for mask in range(1, 16):
            required = ",".join(f for i, f in enumerate(FIELDS) if mask & (1 << i))
            for mode in (["--to", "a@example.com"], ["--choice", "A", "a@example.com"]):
                with self.subTest(required=required, mode=mode[0]):
                    self.assertLints(build(self.folder, *mode, "--require", required)[0])


class CompletePost(PhpCase):
    """A complete post sends one mail and shows the confirmation page."""

    def test_one_mail_with_headers_and_body(self):
        rows = [
            ("plain", "owner@example.com", "[webform]"),
            ("awkward", AWKWARD_ADDRESS, AWKWARD_PREFIX),
            ("trailing backslash", "owner@example.com", "cost $\\"),
            ("empty prefix", "owner@example.com", ""),
        ]
        for label, to, prefix in rows:
            with self.subTest(label):
                script, _ = build(self.folder, "--to", to, "--prefix", prefix)
                before = datetime.datetime.now(datetime.timezone.utc)
                response = post(script, COMPLETE)
                after = datetime.datetime.now(datetime.timezone.utc)
                mail = self.assertSent(response)
                self.assertEqual(mail.args, [])
                self.assertEqual(mail.header_names(), ["To", "Subject", "Reply-To", *MIME_HEADERS])
                self.assertEqual(mail.header("To"), to)
                self.assertEqual(mail.subject(), prefix + " " + COMPLETE["subject"])
                self.assertEqual(mail.reply_to(), [(COMPLETE["name"], COMPLETE["email"])])
                self.assertEqual(mail.header("MIME-Version"), "1.0")
                self.assertEqual(mail.header("Content-Type"), "text/plain; charset=UTF-8")
                self.assertEqual(mail.header("Content-Transfer-Encoding"), "8bit")
                body = re.fullmatch(r"(.*)\nHost: 127\.0\.0\.1\.(\S+)\nTime: (.*?)\n?",
                                    mail.body(), re.S)
                self.assertIsNotNone(body, mail.body())
                self.assertEqual(body[1], "\n".join([
                    "",
                    "Message from: " + COMPLETE["name"],
                    "Subject: " + COMPLETE["subject"],
                    "E-mail: " + COMPLETE["email"],
                    "",
                    "Message: ",
                    COMPLETE["message"].replace("\r\n", "\n"),
                    ""]))
                self.assertIn(body[3], expected_times(before, after))

                self.assertIn(SENT + "</font>", response.page)
                self.assertNotIn(php_escaped(to), response.page)
                self.assertIn("<b>Subject:</b> " + php_escaped(COMPLETE["subject"]) + "<br>",
                              response.page)
                self.assertIn("<b>From:</b> " + php_escaped(COMPLETE["email"]) + " <br>",
                              response.page)
                self.assertIn("Line one<br />\r\nLine two with $to and {$x}", response.page)

    def test_plain_ascii_headers_read_as_typed(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        mail = self.assertSent(post(script, {"name": "Ann Visitor", "email": "ann@example.org",
                                             "subject": "Hello", "message": "Hi"}))
        self.assertEqual(mail.header("Subject"), "[webform] Hello")
        self.assertEqual(mail.header("Reply-To"), "Ann Visitor <ann@example.org>")

    def test_the_recipient_is_never_shown(self):
        script, _ = build(self.folder, "--to", AWKWARD_ADDRESS)
        response = post(script, COMPLETE)
        mail = self.assertSent(response)
        self.assertEqual(mail.header("To"), AWKWARD_ADDRESS)
        self.assertIn(SENT + "</font>", response.page)
        self.assertNotIn(AWKWARD_ADDRESS.split("@")[0], response.page)

    def test_the_time_is_the_servers_own_with_its_zone(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        # Zones east and west of UTC, one with half hours, one in summer time on the other side
        # of the world, and one whose abbreviation is its offset.
        for zone in ("UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata",
                     "Australia/Adelaide", "America/Sao_Paulo"):
            with self.subTest(zone=zone):
                before = datetime.datetime.now(datetime.timezone.utc)
                mail = self.assertSent(post(script, COMPLETE, ini=["date.timezone=" + zone]))
                after = datetime.datetime.now(datetime.timezone.utc)
                time_line = mail.body().rstrip("\n").rsplit("\n", 1)[1]
                self.assertRegex(time_line, r"^Time: \d\d:\d\d:\d\d \S+ on \d{1,2}/\d\d/\d\d$")
                self.assertIn(time_line[len("Time: "):], expected_times(before, after, zone))


class RequiredFields(PhpCase):
    """A required field left empty is named on the error page and no mail goes out."""

    def test_all_four_required(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        cases = [[f] for f in FIELDS] + [["name", "message"], list(FIELDS)]
        for empty in cases:
            with self.subTest(empty=empty):
                response = post(script, {**COMPLETE, **{f: "" for f in empty}})
                self.assertQuiet(response)
                self.assertErrorPage(response, empty)

    def test_some_required(self):
        # (required fields, fields left empty, fields named on the error page or None: sent)
        rows = [
            ("email,message", ["name", "subject"], None),
            ("email,message", ["email"], ["email"]),
            ("email,message", ["message", "name"], ["message"]),
            ("subject", ["name", "email", "message"], None),
            ("subject", ["subject"], ["subject"]),
            ("name,subject", ["email", "message"], None),
            ("name,subject", ["name"], ["name"]),
            ("name,subject", ["subject", "name"], ["name", "subject"]),
            ("message", ["name", "email", "subject"], None),
            ("message", ["message"], ["message"]),
        ]
        scripts = {}
        for required, empty, named in rows:
            with self.subTest(required=required, empty=empty):
                if required not in scripts:
                    scripts[required] = build(self.folder, "--to", "owner@example.com",
                                              "--require", required,
                                              name=required.replace(",", "_") + ".php")[0]
                response = post(scripts[required], {**COMPLETE, **{f: "" for f in empty}})
                self.assertQuiet(response)
                if named is None:
                    self.assertEqual(response.title(), "Email Sent")
                    self.assertEqual(len(response.mails), 1)
                else:
                    self.assertErrorPage(response, named)


class HeaderInjection(PhpCase):
    """Line breaks in name, email or subject never start a header of their own."""

    def test_smuggled_line_breaks(self):
        # The email is not required here, so that one with a header smuggled into it still
        # sends: without Reply-To, as it is no address.
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--require", "name,subject,message")
        for field in ("name", "email", "subject"):
            for breaks in ("\r\n", "\n", "\r", "\r\n\r\n"):
                with self.subTest(field=field, breaks=breaks):
                    fields = dict(COMPLETE)
                    fields[field] += breaks + "Bcc: victim@example.net"
                    mail = self.assertSent(post(script, fields))
                    kept = {f: fields[f].replace("\r", "").replace("\n", "") for f in fields}
                    if field == "email":
                        self.assertEqual(mail.header_names(), ["To", "Subject", *MIME_HEADERS])
                        self.assertEqual(mail.reply_to(), [])
                    else:
                        self.assertEqual(mail.header_names(),
                                         ["To", "Subject", "Reply-To", *MIME_HEADERS])
                        self.assertEqual(mail.reply_to(), [(kept["name"], kept["email"])])
                    self.assertEqual(mail.subject(), "[webform] " + kept["subject"])
                    self.assertNotIn("bcc", mail.read["headers"])


class Markup(PhpCase):
    """What the visitor typed comes back escaped on the confirmation page."""

    def test_posted_markup_is_escaped(self):
        # Not requiring the email lets the one below, which is no address, reach the page.
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--require", "name,subject,message")
        fields = {
            "name": "<i>Mallory</i>",
            "email": '"><script>alert(1)</script>',
            "subject": "<b>Hi</b> & 'you'",
            "message": "<img src=x onerror=alert(2)>\r\n&amp; </td></table>",
        }
        response = post(script, fields)
        self.assertQuiet(response)
        self.assertEqual(response.title(), "Email Sent")
        self.assertIn("<b>Subject:</b> &lt;b&gt;Hi&lt;/b&gt; &amp; &#039;you&#039;<br>",
                      response.page)
        self.assertIn("<b>From:</b> &quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt; <br>",
                      response.page)
        self.assertIn("&lt;img src=x onerror=alert(2)&gt;<br />\r\n"
                      "&amp;amp; &lt;/td&gt;&lt;/table&gt;", response.page)
        for raw in ("<script", "<img", "<b>Hi", "<i>", "&amp; </td>"):
            self.assertNotIn(raw, response.page)


class FailedSend(PhpCase):
    """A send that fails is reported as failed, not as sent, and leaves one line in the log
    that names the recipient but nothing the visitor wrote."""

    def assertLoggedFailure(self, response):
        lines = [l for l in response.log.split("\n") if l]
        self.assertEqual(len(lines), 1, response.log)
        self.assertRegex(lines[0], r"^\[[^]]+\] Contact form: the mail to owner@example\.com "
                                   r"could not be sent$")
        self.assertEqual(response.title(), "Email not sent")
        self.assertIn(NOT_SENT, response.page)
        self.assertNotIn(SENT_TO, response.page)

    def test_sendmail_fails(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        self.assertLoggedFailure(post(script, COMPLETE, sendmail_fails=True))

    def test_php_without_mail(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        response = post(script, COMPLETE, ini=["disable_functions=mail"])
        self.assertLoggedFailure(response)
        self.assertEqual(response.mails, [])

    def test_sendmail_succeeds(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        response = post(script, COMPLETE)
        self.assertSent(response)
        self.assertNotIn(NOT_SENT, response.page)


class Choice(PhpCase):
    """Each recipient the snippet offers gets the mail when the visitor chooses it."""

    # The first entry is plain, so a name that fails to match cannot pass for it by falling
    # through to the default.
    RECIPIENTS = [
        ("Sales", "sales@example.com"),
        ('Say "hi"', "say.hi@example.com"),
        ("R&D <lab>", "rnd@example.com"),
        ("Отдел продаж", "sales-ru@example.com"),
        ("🎉 Events", "events@example.com"),
        ("Cost $100 {$x}", "cost+100=x@example.com"),
        ("Back\\slash \\", "back_slash@example.com"),
        ("Two  blanks", "two@example.com"),
        ("  Edge blanks  ", "edge@example.com"),
        ("Müller & Söhne", "mueller@example.com"),
        ("東京 オフィス", "tokyo@example.com"),
        ("No\u00a0break", "nbsp@example.com"),
        ("&amp; typed as text", "entity@example.com"),
    ]

    def setUp(self):
        super().setUp()
        args = []
        for name, address in self.RECIPIENTS:
            args += ["--choice", name, address]
        self.script, snippet = build(self.folder, *args)
        self.options = [m[1] for m in
                        (re.fullmatch(r"<option(?: selected)?>(.*)</option>", l) for l in snippet)
                        if m]

    def assertSentTo(self, sendto, address, name):
        response = post(self.script, {**COMPLETE, "sendto": sendto})
        self.assertEqual(self.assertSent(response).header("To"), address)
        # The page names the entry the visitor chose, never its address.
        self.assertIn(SENT_TO + php_escaped(name) + "</font>", response.page)
        self.assertNotIn(php_escaped(address), response.page)

    def test_every_entry_gets_its_mail(self):
        self.assertEqual(len(self.options), len(self.RECIPIENTS))
        for option, (name, address) in zip(self.options, self.RECIPIENTS):
            with self.subTest(name=name):
                sendto = posted_option_text(option)
                self.assertEqual(sendto, re.sub(r"[ \t]+", " ", name).strip(" "))
                self.assertSentTo(sendto, address, name)

    def test_unknown_choice_goes_to_first_entry(self):
        for sendto in ("Nobody", "", "sales", "Two  blanks", "R&amp;D &lt;lab&gt;"):
            with self.subTest(sendto=sendto):
                self.assertSentTo(sendto, *reversed(self.RECIPIENTS[0]))


class NumericNames(Choice):
    """Names that differ as text but read as equal numbers are still different recipients:
    PHP's switch compares two numeric strings as numbers, so "01" would match case "1"."""

    RECIPIENTS = [
        ("1", "one@example.com"),
        ("01", "zero-one@example.com"),
        ("1.0", "one-point-zero@example.com"),
        ("1e0", "one-e-zero@example.com"),
    ]

    def test_unknown_choice_goes_to_first_entry(self):
        self.assertSentTo("+1.00", *reversed(self.RECIPIENTS[0]))


# Text that a mail without charset, or with raw bytes in its headers, shows wrong.
WORLD = {
    "German": "Jürgen Groß-Ößling",
    "Cyrillic": "Привет, Мир и Ёжик",
    "CJK": "東京都千代田区の山田太郎です",
    "emoji": "Hello 👋🏽 from 🇩🇪 👨‍👩‍👧",
}


class Utf8Mail(PhpCase):
    """German, Cyrillic, CJK and emoji text arrive as typed in every field, in the operator's
    prefix and through the recipient names, in headers of at most 76 characters a line."""

    def assertLinesFit(self, mail):
        for line in mail.raw.partition(b"\r\n\r\n")[0].split(b"\r\n"):
            if b"=?" in line:
                self.assertLessEqual(len(line), 76, line)
        for header in ("Subject", "Reply-To"):
            for word in re.findall(r"=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=", mail.header(header)):
                self.assertLessEqual(len(word) + 12, 75)
                base64.b64decode(word).decode("utf-8")  # whole characters in every word

    def test_every_script_sends_what_was_typed(self):
        prefix = "[Kontakt äöü Почта 東京 📮]"
        recipients = [("Vertrieb Süd", "sued@example.com"), ("Отдел продаж", "ru@example.com"),
                      ("東京 オフィス", "tokyo@example.com"), ("🎉 Events", "events@example.com")]
        choice_args = [a for name, address in recipients for a in ("--choice", name, address)]
        scripts = {
            "single": (build(self.folder, "--to", "owner@example.com", "--prefix", prefix,
                             name="single.php")[0], None, "owner@example.com"),
        }
        for name, address in recipients:
            scripts[name] = (build(self.folder, *choice_args, "--prefix", prefix,
                                   name="choice.php")[0], name, address)
        for language, text in WORLD.items():
            fields = {"name": text, "email": "visitor@example.org", "subject": text + " ?",
                      "message": f"{text}\r\n\r\n{text} {text}\r\n\t– Ende"}
            for label, (script, sendto, to) in scripts.items():
                with self.subTest(language=language, script=label):
                    posted = dict(fields, **({"sendto": sendto} if sendto else {}))
                    mail = self.assertSent(post(script, posted))
                    self.assertEqual(mail.header("To"), to)
                    self.assertEqual(mail.subject(), prefix + " " + fields["subject"])
                    self.assertEqual(mail.reply_to(), [(text, "visitor@example.org")])
                    self.assertIn(f"\nMessage from: {text}\nSubject: {fields['subject']}\n",
                                  mail.body())
                    self.assertIn("\nMessage: \n" + fields["message"].replace("\r\n", "\n")
                                  + "\n", mail.body())
                    self.assertLinesFit(mail)

    def test_text_that_looks_encoded_reads_as_typed(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        for text in ("=?UTF-8?B?SGFja2Vk?=", "a =?ISO-8859-1?Q?=E9?= b", "=?x"):
            with self.subTest(text=text):
                mail = self.assertSent(post(script, {**COMPLETE, "name": text, "subject": text}))
                self.assertEqual(mail.subject(), "[webform] " + text)
                self.assertEqual(mail.reply_to(), [(text, COMPLETE["email"])])

    def test_long_values_split_between_characters(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        for language, text in WORLD.items():
            with self.subTest(language):
                name = (text * 20)[:200]
                subject = (text * 30)[:300]
                mail = self.assertSent(post(script, {"name": name, "email": "v@example.org",
                                                     "subject": subject, "message": text}))
                self.assertGreater(mail.header("Subject").count("=?UTF-8?B?"), 3)
                self.assertEqual(mail.subject(), "[webform] " + subject)
                self.assertEqual(mail.reply_to(), [(name, "v@example.org")])
                self.assertLinesFit(mail)

    def test_long_lines_arrive_whole(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        line = ("Grüße 東京 " * 5000)[:50000 - 2]
        message = "first\r\n" + line + "\r\n." + "\r\n" + "From the end ="
        mail = self.assertSent(post(script, {"name": "A", "email": "a@example.org",
                                             "subject": "Long", "message": message}))
        self.assertEqual(mail.header("Content-Transfer-Encoding"), "quoted-printable")
        for raw_line in mail.raw.split(b"\r\n"):
            self.assertLessEqual(len(raw_line), 76)
        self.assertIn("\nMessage: \n" + message.replace("\r\n", "\n") + "\n", mail.body())

    def test_a_line_of_998_octets_goes_as_it_is(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        for length, encoding in ((998, "8bit"), (999, "quoted-printable")):
            with self.subTest(length):
                message = "ü" * (length // 2) + "x" * (length % 2)
                mail = self.assertSent(post(script, {"name": "A", "email": "a@example.org",
                                                     "subject": "S", "message": message}))
                self.assertEqual(mail.header("Content-Transfer-Encoding"), encoding)
                self.assertIn("\n" + message + "\n", mail.body())


class ReplyAddress(PhpCase):
    """Pressing Reply reaches the visitor who wrote, and nobody else."""

    HOSTILE_NAMES = [
        "a@evil.test, b@evil.test, Carol",
        "Boss <boss@victim.test>",
        "Smith, John",
        "=?UTF-8?Q?ceo=40company=2Etest?=",
        "=?UTF-8?B?Ym9zc0B2aWN0aW0udGVzdA==?= <boss@victim.test>",
        '"quoted" <x@evil.test>',
        'Ann "the" Visitor\\',
        "group: a@evil.test, b@evil.test;",
        "Ann (comment) <c@evil.test>",
        "Dr. Ann Visitor",
        "Müller, Jürgen <m@evil.test>",
        "  blanks  around  ",
    ]

    def test_hostile_names_leave_one_address(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        for name in self.HOSTILE_NAMES:
            with self.subTest(name=name):
                mail = self.assertSent(post(script, {**COMPLETE, "name": name}))
                self.assertEqual(mail.reply_to(), [(name.strip(" ") if "=?" in name or
                                                    any(ord(c) > 127 for c in name) else name,
                                                    COMPLETE["email"])])

    def test_plain_names_keep_their_header(self):
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--require", "email,subject,message")
        for name, header in (("Ann Visitor", "Ann Visitor <zoe@example.org>"),
                             ("", "<zoe@example.org>"),
                             ("Smith, John", '"Smith, John" <zoe@example.org>'),
                             ('A "B" \\C', '"A \\"B\\" \\\\C" <zoe@example.org>')):
            with self.subTest(name=name):
                mail = self.assertSent(post(script, {**COMPLETE, "name": name, "message": "x"}))
                self.assertEqual(mail.header("Reply-To"), header)

    HOSTILE_EMAILS = [
        "alice@example.org>, Mallory <m@evil.test",
        "alice@example.org, m@evil.test",
        "<alice@example.org>",
        "Alice <alice@example.org>",
        "alice@example.org\r\nBcc: m@evil.test",
        "alice",
        "alice@",
        "@example.org",
        "alice@exa mple.org",
        "ålice@example.org",
        # What FILTER_VALIDATE_EMAIL lets through but a reply must never go to: a quoted local
        # part that reads as other addresses, encoded-words that decode to another address,
        # address literals, and a domain that is only a number.
        '"a>,evil@evil.test"@example.org',
        '"alice@example.org"@evil.test',
        "=?utf-8?q?m=40evil.test?=@example.org",
        "=?utf-8?b?bUBldmlsLnRlc3Q=?=@example.org",
        "alice=?x?=@example.org",
        "a@[127.0.0.1]",
        "a@[IPv6:::1]",
        "a@127.0.0.1",
        "alice@-example.org",
        "alice@example..org",
        "alice.@example.org",
    ]

    def test_plain_addresses_are_taken(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        for address in ("o'brien@example.com", "a.b+tag@mail.example.co.uk",
                        "x!#$%&*/^_`{|}~-=@example.org", "ANN@EXAMPLE.ORG",
                        "user@localhost.localdomain", "1@2.example"):
            with self.subTest(email=address):
                mail = self.assertSent(post(script, {**COMPLETE, "email": address}))
                self.assertEqual(mail.reply_to(), [(COMPLETE["name"], address)])

    def test_an_email_that_is_not_an_address_is_refused_when_required(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        for address in self.HOSTILE_EMAILS:
            with self.subTest(email=address):
                response = post(script, {**COMPLETE, "email": address})
                self.assertQuiet(response)
                self.assertErrorPage(response, [], invalid_email=True)

    def test_an_email_that_is_not_an_address_gets_no_reply_to(self):
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--require", "name,subject,message")
        for address in self.HOSTILE_EMAILS + [""]:
            with self.subTest(email=address):
                mail = self.assertSent(post(script, {**COMPLETE, "email": address}))
                self.assertEqual(mail.header_names(), ["To", "Subject", *MIME_HEADERS])
                self.assertEqual(mail.reply_to(), [])

    def test_blanks_around_the_address_are_dropped(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        mail = self.assertSent(post(script, {**COMPLETE, "email": "  zoe@example.org\t"}))
        self.assertEqual(mail.reply_to(), [(COMPLETE["name"], "zoe@example.org")])


class BadInput(PhpCase):
    """What bots post: each request gives the page it should, a mail only where one should
    go, and never a PHP notice, warning or error, nor the script's path."""

    OK = {"name": "Ann", "email": "ann@example.org", "subject": "Hi", "message": "Text"}

    def form(self, **fields):
        return urllib.parse.urlencode({**self.OK, **fields}).encode()

    def rows(self):
        """(label, request, fields named as empty, invalid email, too long, what the mail's
        name, subject, message and (if not the usual) reply address read when one is sent)"""
        sent = (self.OK["name"], self.OK["subject"], self.OK["message"])
        # The longest address there is: 64 before the @, labels of at most 63 after it.
        longest = "a" * 64 + "@" + ".".join(c * 61 for c in "bcd") + ".org"
        return [
            ("GET", dict(method="GET"), FIELDS, False, (), None),
            ("empty post", dict(body=b""), FIELDS, False, (), None),
            ("some fields", dict(body=b"name=Ann&subject=Hi"), ["email", "message"], False,
             (), None),
            ("arrays", dict(body=b"name[]=&email[]=&subject[]=&message[]="), FIELDS, False,
             (), None),
            ("arrays with values", dict(body=b"name[]=Ann&email[]=ann%40example.org&"
                                        b"subject[x]=Hi&message[][]=Text"), FIELDS, False,
             (), None),
            ("one array", dict(body=self.form().replace(b"subject=", b"subject[]=")),
             ["subject"], False, (), None),
            ("NUL in every field", dict(body=b"name=An%00n&email=ann%40example.org%00&"
                                        b"subject=H%00i&message=Te%00xt"), [], False, (), sent),
            ("control characters", dict(body=self.form(name="A\x01n\x1bn\x7f",
                                                       subject="H\u0085i\x0b",
                                                       message="Te\x08xt")), [], False, (),
             sent),
            ("tabs stay", dict(body=self.form(name="A\tB", subject="C\tD", message="E\tF")),
             [], False, (), ("A\tB", "C\tD", "E\tF")),
            ("invalid UTF-8", dict(body=b"name=A%FFnn%C3&email=ann%40example.org&"
                                   b"subject=%E2%82Hi&message=Te%ED%A0%80xt%F0%9F%98"), [],
             False, (), ("A\ufffdnn\ufffd", "\ufffd\ufffdHi", "Te\ufffd\ufffd\ufffdxt\ufffd\ufffd\ufffd")),
            ('"0" is filled', dict(body=self.form(name="0", subject="0", message="0")), [],
             False, (), ("0", "0", "0")),
            ("blanks are not", dict(body=self.form(name="   ", subject="\t",
                                                   message="\r\n \r\n")),
             ["name", "subject", "message"], False, (), None),
            ("nor are wide blanks", dict(body=self.form(name="\u3000\u00a0", email=" ")),
             ["name", "email"], False, (), None),
            ("not an address", dict(body=self.form(email="ann@example")), [], True, (), None),
            ("at the caps", dict(body=self.form(name="é" * 200, subject="ß" * 300,
                                                message="\U0001F600" * 50000,
                                                email=longest)),
             [], False, (), ("é" * 200, "ß" * 300, "\U0001F600" * 50000, longest)),
            ("over the caps", dict(body=self.form(name="é" * 201, subject="ß" * 301,
                                                  message="x" * 50001,
                                                  email=longest.replace("@", "@x"))),
             [], True, ("name", "email", "subject", "message"), None),
            ("far over a cap", dict(body=self.form(message="東" * 2_000_000)), [], False,
             ("message",), None),
            ("a 200 KB name", dict(body=self.form(name="n" * 200_000)), [], False, ("name",),
             None),
            ("a 1 MB message", dict(body=self.form(message="x" * 1_000_000)), [], False,
             ("message",), None),
            # More bytes than the cap can hold in UTF-8 are too long whatever they hold: they
            # are refused before the control characters would be dropped from them.
            ("1 MB of NUL bytes", dict(body=self.form(message="\0" * 1_000_000)), [], False,
             ("message",), None),
            ("a name of 801 NUL bytes", dict(body=self.form(name="\0" * 801)), [], False,
             ("name",), None),
            ("a name of 800 NUL bytes", dict(body=self.form(name="\0" * 800)), ["name"], False,
             (), None),
        ]

    def test_every_request_gives_its_page(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        for label, request, empty, invalid, too_long, mail in self.rows():
            with self.subTest(label):
                response = post(script, ini=["post_max_size=32M"], **request)
                self.assertQuiet(response)
                if mail is None:
                    self.assertErrorPage(response, empty, invalid, too_long)
                    continue
                got = self.assertSent(response)
                name, subject, message, address = (*mail, self.OK["email"])[:4]
                self.assertEqual(got.reply_to(), [(name, address)])
                self.assertEqual(got.subject(), "[webform] " + subject)
                self.assertIn(f"\nMessage from: {name}\nSubject: {subject}\n", got.body())
                self.assertIn(f"\nMessage: \n{message}\n", got.body())
                # The page is UTF-8 too: a stray byte would not decode.
                self.assertIn(php_escaped(subject), response.page)

    def test_required_fields_alone_decide(self):
        # Only the message is required: blanks, arrays and missing fields elsewhere send.
        script, _ = build(self.folder, "--to", "owner@example.com", "--require", "message")
        for body in (b"message=Text", b"name[]=x&email[]=y&subject[]=z&message=Text",
                     b"name=%20&email=%20&subject=%20&message=Text"):
            with self.subTest(body=body):
                mail = self.assertSent(post(script, body=body))
                self.assertEqual(mail.reply_to(), [])
                self.assertIn("\nMessage: \nText\n", mail.body())
        for body in (b"message=%20%0D%0A", b"message[]=Text", b""):
            with self.subTest(body=body):
                response = post(script, body=body)
                self.assertQuiet(response)
                self.assertErrorPage(response, ["message"])

    def test_choice_survives_a_bad_recipient_field(self):
        script, _ = build(self.folder, "--choice", "Sales", "s@example.com",
                          "--choice", "Support", "h@example.com")
        for sendto, to in ((b"", "s@example.com"), (b"&sendto[]=Support", "s@example.com"),
                           (b"&sendto=Supp%00ort", "h@example.com"),
                           (b"&sendto=Support", "h@example.com")):
            with self.subTest(sendto=sendto):
                mail = self.assertSent(post(script, body=self.form() + sendto))
                self.assertEqual(mail.header("To"), to)


class SiteSender(PhpCase):
    """With a sender address, mail goes out from the site's own address, envelope included,
    and the visitor stays in Reply-To; anything but a plain address never reaches a script."""

    def test_from_and_envelope_carry_the_sender(self):
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--from", "web+form@mail.example.com")
        mail = self.assertSent(post(script, COMPLETE))
        self.assertEqual(mail.header_names(),
                         ["To", "Subject", "From", "Reply-To", *MIME_HEADERS])
        self.assertEqual(mail.header("From"), "web+form@mail.example.com")
        self.assertEqual(mail.args, ["-fweb+form@mail.example.com"])
        self.assertEqual(mail.reply_to(), [(COMPLETE["name"], COMPLETE["email"])])

    def test_hostile_senders_are_refused_at_build_time(self):
        for sender in ("site@example.com -X/tmp/all-mail", "-oQ/tmp@example.com",
                       "site@example.com'", '"site"@example.com', "Site <site@example.com>",
                       "site@example.com;touch x", "$(id)@example.com", "s`id`@example.com",
                       "site @example.com", "süte@example.com", "site@", "site"):
            with self.subTest(sender=sender):
                path = os.path.join(self.folder, "refused.php")
                result = run([TOOLS.build_tool, "--to", "owner@example.com", "--from", sender,
                              path])
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(sender, result.stderr.decode())
                self.assertFalse(os.path.exists(path))


class KeptCopies(PhpCase):
    """Every message that passes the checks is kept in the copy file before it is sent, as
    one JSON line, and the send's result on a line after it; a post that the bot trap catches
    or that is over the hourly limit is not kept."""

    def copies(self, path):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.endswith("\n"), text)
        return [json.loads(line) for line in text[:-1].split("\n")]

    def assertKept(self, record, fields, before, after, recipient=None, to="owner@example.com"):
        self.assertEqual(set(record), {"id", "time", "ip", "recipient", "to", "name", "email",
                                       "subject", "message"})
        kept_time = datetime.datetime.strptime(record["time"], "%Y-%m-%dT%H:%M:%SZ").replace(
            tzinfo=datetime.timezone.utc)
        self.assertLessEqual(before.replace(microsecond=0), kept_time)
        self.assertLessEqual(kept_time, after)
        self.assertEqual((record["ip"], record["recipient"], record["to"]),
                         ("127.0.0.1", recipient, to))
        for field in FIELDS:
            self.assertEqual(record[field], fields[field])

    def test_a_sent_and_a_failed_message_are_kept_with_their_result(self):
        os.mkdir(os.path.join(self.folder, "private"))
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--keep", "private/messages.jsonl")
        second = {**COMPLETE, "message": "Zweite Nachricht 東京 👋🏽\r\n\ttab"}
        before = datetime.datetime.now(datetime.timezone.utc)
        self.assertSent(post(script, COMPLETE))
        failed = post(script, second, sendmail_fails=True)
        after = datetime.datetime.now(datetime.timezone.utc)
        self.assertEqual(failed.title(), "Email not sent")
        # php-cgi runs in another folder: the relative path is the script's folder's.
        copies = self.copies(os.path.join(self.folder, "private", "messages.jsonl"))
        self.assertEqual(len(copies), 4, copies)
        self.assertKept(copies[0], COMPLETE, before, after)
        self.assertEqual(copies[1], {"id": copies[0]["id"], "sent": True})
        self.assertKept(copies[2], second, before, after)
        self.assertEqual(copies[3], {"id": copies[2]["id"], "sent": False})
        self.assertNotEqual(copies[0]["id"], copies[2]["id"])

    def test_the_error_page_keeps_nothing(self):
        script, _ = build(self.folder, "--to", "owner@example.com", "--keep", "messages.jsonl")
        for fields in ({**COMPLETE, "name": " "}, {**COMPLETE, "email": "not an address"},
                       {**COMPLETE, "message": "x" * 50001}):
            response = post(script, fields)
            self.assertQuiet(response)
            self.assertEqual(response.title(), "Contact email error")
        self.assertFalse(os.path.exists(os.path.join(self.folder, "messages.jsonl")))

    def test_trapped_and_over_limit_posts_are_not_kept(self):
        # The trapped post counts towards the limit of two, as a person's would.
        script, _ = build(self.folder, "--to", "owner@example.com", "--trap",
                          "--per-hour", "2", "--keep", "messages.jsonl")
        trapped = post(script, {**COMPLETE, "extra_notes": "I fill every field"})
        self.assertQuiet(trapped)
        self.assertEqual((trapped.title(), trapped.mails), ("Email Sent", []))
        self.assertFalse(os.path.exists(os.path.join(self.folder, "messages.jsonl")))
        before = datetime.datetime.now(datetime.timezone.utc)
        self.assertSent(post(script, {**COMPLETE, "extra_notes": ""}))
        after = datetime.datetime.now(datetime.timezone.utc)
        over = post(script, {**COMPLETE, "extra_notes": ""})
        self.assertEqual(over.mails, [])
        self.assertIn("429", "\n".join(over.headers))
        copies = self.copies(os.path.join(self.folder, "messages.jsonl"))
        self.assertEqual(len(copies), 2, copies)
        self.assertKept(copies[0], COMPLETE, before, after)
        self.assertEqual(copies[1], {"id": copies[0]["id"], "sent": True})

    def test_the_chosen_recipient_is_named(self):
        script, _ = build(self.folder, "--choice", "Sales", "s@example.com",
                          "--choice", "Ünïcödé  \"$x\"", "u@example.com",
                          "--keep", "messages.jsonl")
        before = datetime.datetime.now(datetime.timezone.utc)
        self.assertSent(post(script, {**COMPLETE, "sendto": 'Ünïcödé "$x"'}))
        self.assertSent(post(script, {**COMPLETE, "sendto": "nobody"}))
        after = datetime.datetime.now(datetime.timezone.utc)
        copies = self.copies(os.path.join(self.folder, "messages.jsonl"))
        self.assertKept(copies[0], COMPLETE, before, after, 'Ünïcödé  "$x"', "u@example.com")
        self.assertKept(copies[2], COMPLETE, before, after, "Sales", "s@example.com")

    def test_a_recipient_name_that_is_not_utf8_never_reaches_a_script(self):
        # No browser posts such a name back, so no visitor could choose the entry.
        path = os.path.join(self.folder, "contact.php")
        result = run([TOOLS.build_tool, b"--choice", b"Caf\xe9", b"c@example.com",
                      b"--keep", b"messages.jsonl", path.encode()])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Recipient 1, \"Caf\ufffd\", has a name that is not UTF-8 text",
                      result.stderr.decode())
        self.assertFalse(os.path.exists(path))

    def test_twenty_posts_at_once_give_twenty_whole_lines(self):
        script, _ = build(self.folder, "--to", "owner@example.com", "--keep", "messages.jsonl")
        posts = [{**COMPLETE, "name": f"Visitor {i}",
                  "message": f"{i} " + ("Grüße aus 東京 " * 3000)[:30000]} for i in range(20)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=20) as pool:
            responses = list(pool.map(lambda fields: post(script, fields), posts))
        for response in responses:
            self.assertSent(response)
        copies = self.copies(os.path.join(self.folder, "messages.jsonl"))
        self.assertEqual(len(copies), 40)
        messages = [c for c in copies if "message" in c]
        self.assertEqual(sorted(m["name"] for m in messages), sorted(p["name"] for p in posts))
        by_name = {p["name"]: p for p in posts}
        for message in messages:
            self.assertEqual(message["message"], by_name[message["name"]]["message"])
        results = [c for c in copies if "sent" in c]
        self.assertEqual(sorted(r["id"] for r in results), sorted(m["id"] for m in messages))

    def test_a_copy_that_cannot_be_kept_costs_one_log_line_not_the_mail(self):
        for keep, why in (("no such folder/messages.jsonl", "No such file or directory"),
                          ("/proc/messages.jsonl", "")):
            with self.subTest(keep=keep):
                script, _ = build(self.folder, "--to", "owner@example.com", "--keep", keep)
                response = post(script, COMPLETE)
                self.assertEqual(response.title(), "Email Sent")
                self.assertEqual(len(response.mails), 1)
                lines = [l for l in response.log.split("\n") if l]
                self.assertEqual(len(lines), 1, response.log)
                self.assertIn("Contact form: cannot keep a copy in ", lines[0])
                self.assertIn(why, lines[0])
                self.assertNotIn(COMPLETE["message"].split("\r\n")[0], lines[0])
                for shown in ("Warning:", self.folder):
                    self.assertNotIn(shown, response.page)

    def test_an_odd_file_name_is_taken_literally(self):
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--keep", 'odd $x "q" {$y} \\.jsonl')
        self.assertSent(post(script, COMPLETE))
        self.assertEqual(len(self.copies(os.path.join(self.folder, 'odd $x "q" {$y} \\.jsonl'))),
                         2)

    def test_names_a_web_server_would_serve_are_refused_at_build_time(self):
        for keep in ("messages.php", "messages.phtml", "messages.phar", "messages.html",
                     "messages.htm", "messages.shtml", "Messages.PHP", "/srv/www/m.html"):
            with self.subTest(keep=keep):
                path = os.path.join(self.folder, "refused.php")
                result = run([TOOLS.build_tool, "--to", "owner@example.com", "--keep", keep,
                              path])
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(keep, result.stderr.decode())
                self.assertFalse(os.path.exists(path))


EXIM_CONFIG = """\
# A private Exim that delivers every message into one local Maildir and sends nothing on.
primary_hostname = brelvanto.test
qualify_domain = brelvanto.test
spool_directory = {folder}/spool
log_file_path = {folder}/log/%slog
exim_user = {uid}
exim_group = {gid}
untrusted_set_sender = *
no_local_from_check
keep_environment =
tls_advertise_hosts =

begin routers

everyone:
  driver = accept
  transport = local_maildir

begin transports

local_maildir:
  driver = appendfile
  directory = {folder}/Maildir
  maildir_format
  delivery_date_add
  envelope_to_add
  return_path_add
  user = {delivery_uid}
  group = {delivery_gid}
"""


class EximDelivery(PhpCase):
    """Debian's Exim accepts what the script hands it and delivers it into a local mailbox
    that reads back as typed, long lines included. Exim runs once per message in the
    foreground (-odi) with a configuration of its own: no daemon, nothing leaves the machine.
    Root's deliveries run as nobody, which Exim allows; anyone else's as themselves."""

    def setUp(self):
        super().setUp()
        self.exim = shutil.which("exim4", path="/usr/sbin:/usr/bin:/sbin:/bin")
        if not self.exim:
            self.fail("exim4 not found; the delivery tests need exim4-daemon-light "
                      "(scripts/setup.sh installs it)")
        uid, gid = os.getuid(), os.getgid()
        delivery = (65534, 65534) if uid == 0 else (uid, gid)
        self.mail_root = os.path.join(self.folder, "exim")
        for sub in ("spool", "log", "Maildir/tmp", "Maildir/new", "Maildir/cur"):
            os.makedirs(os.path.join(self.mail_root, sub))
        if uid == 0:
            os.chmod(self.folder, 0o755)
            os.chmod(self.mail_root, 0o755)
            for sub in ("Maildir", "Maildir/tmp", "Maildir/new", "Maildir/cur"):
                os.chown(os.path.join(self.mail_root, sub), *delivery)
        self.config = os.path.join(self.mail_root, "exim.conf")
        with open(self.config, "w") as f:
            f.write(EXIM_CONFIG.format(folder=self.mail_root, uid=uid, gid=gid,
                                       delivery_uid=delivery[0], delivery_gid=delivery[1]))

    def deliver(self, script, fields):
        # Exim that has given up its privilege for -C logs to standard error, not its files.
        stderr = os.path.join(self.mail_root, "log", "stderr")
        sendmail = (shlex.join([self.exim, "-C", self.config, "-odi", "-t", "-i"]) +
                    " 2>>" + shlex.quote(stderr))
        response = post(script, fields, ini=["sendmail_path=" + sendmail])
        self.assertQuiet(response)
        self.assertEqual(response.title(), "Email Sent", response.page)
        log = ""
        for name in ("mainlog", "stderr"):
            if os.path.exists(os.path.join(self.mail_root, "log", name)):
                with open(os.path.join(self.mail_root, "log", name), encoding="utf-8") as f:
                    log += f.read()
        self.assertRegex(log, r" => \S+ <owner@example\.com> R=everyone T=local_maildir", log)
        self.assertFalse(os.path.exists(os.path.join(self.mail_root, "log", "paniclog")))
        new = os.path.join(self.mail_root, "Maildir", "new")
        delivered = sorted(os.listdir(new))
        self.assertEqual(len(delivered), 1, log)
        with open(os.path.join(new, delivered[0]), "rb") as f:
            raw = f.read()
        os.remove(os.path.join(new, delivered[0]))
        mail = read_mail(raw)
        self.assertEqual(mail["defects"], [], raw)
        return mail

    def test_the_site_sender_is_in_from_and_return_path(self):
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--from", "webform@site.example.com")
        mail = self.deliver(script, COMPLETE)
        self.assertEqual(mail["headers"]["from"], "webform@site.example.com")
        self.assertEqual(mail["headers"]["return-path"], "<webform@site.example.com>")
        self.assertEqual(mail["replyTo"], [{"name": COMPLETE["name"],
                                            "address": COMPLETE["email"]}])

    def test_delivered_mail_reads_as_typed(self):
        script, _ = build(self.folder, "--to", "owner@example.com",
                          "--prefix", "[Kontakt 東京]")
        long_line = ("Grüße aus Köln, Привет, 東京 👋🏽 " * 1500)[:40000]
        for label, text, message in (
                ("short lines", "Jürgen Groß 👋🏽", "Zeile eins\r\n.\r\nFrom the start\r\n"),
                ("a line of 40000 characters", "Ёжик 東京", "Vorher\r\n" + long_line)):
            with self.subTest(label):
                mail = self.deliver(script, {"name": text, "email": "visitor@example.org",
                                             "subject": text, "message": message})
                self.assertEqual(mail["headers"]["subject"], "[Kontakt 東京] " + text)
                self.assertEqual(mail["replyTo"], [{"name": text,
                                                    "address": "visitor@example.org"}])
                self.assertEqual(mail["headers"]["to"], "owner@example.com")
                self.assertEqual(mail["headers"]["envelope-to"], "owner@example.com")
                self.assertIn("\nMessage: \n" + message.replace("\r\n", "\n") + "\n",
                              mail["body"])


class Harness(PhpCase):
    """The harness sees what it must: without these, the other tests could pass blind."""

    def test_php_reports_reach_the_log_and_the_page(self):
        path = os.path.join(self.folder, "careless.php")
        with open(path, "w") as f:
            f.write("<?php echo $_POST['nothing'];\n")
        response = post(path, {})
        self.assertIn('Undefined array key "nothing"', response.log)
        with self.assertRaises(AssertionError):
            self.assertQuiet(response)

    def test_lint_sees_a_parse_error(self):
        path = os.path.join(self.folder, "broken.php")
        with open(path, "w") as f:
            f.write('<?php $to="a"b"; ?>\r\n')
        self.assertNotEqual(run([TOOLS.php, "-n", "-l", path]).returncode, 0)

    def test_capture_keeps_a_failed_message_and_the_arguments(self):
        path = os.path.join(self.folder, "send.php")
        with open(path, "w") as f:
            f.write("<?php var_dump(mail('a@example.com', 'S', 'B', '', '-f b@example.com'));\n")
        response = post(path, {}, sendmail_fails=True)
        self.assertIn("bool(false)", response.page)
        self.assertEqual(len(response.mails), 1)
        self.assertEqual(response.mails[0].args, ["-f", "b@example.com"])


if __name__ == "__main__":
    php_cgi.main()
