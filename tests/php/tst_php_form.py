#!/usr/bin/env python3
"""Runs the mail handler scripts that brelvanto-build writes under the real PHP interpreter.

Every script is checked with "php -l", then answers real form posts through php-cgi, with
sendmail replaced by capture_sendmail.sh so that each mail lands in a folder instead of the
network. PHP reports every warning, notice and deprecation into a log that must stay empty.

    tst_php_form.py --build-tool BRELVANTO_BUILD --php PHP --php-cgi PHP_CGI [unittest args]
"""

import argparse
import datetime
import html
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
CAPTURE = os.path.join(HERE, "capture_sendmail.sh")
TIMEOUT = 20  # seconds any one run of a tool may take
TOOLS = argparse.Namespace()

FIELDS = ("name", "email", "subject", "message")
EMPTY_LINES = {
    "name": "Name feild is empty<br>",
    "email": "Email feild is empty<br>",
    "subject": "Subject feild is empty<br>",
    "message": "Message feild is empty<br>",
}
SENT_TO = "Email was sucesfully sent to: "
NOT_SENT = "The email could not be sent. Please try again later."

# Values that need escaping on their way into a PHP string literal or the snippet's HTML.
AWKWARD_PREFIX = '  [web  "form" $x {$y} \\ & <b> Grüße]  '
AWKWARD_ADDRESS = 'o"brien$x{$y}\\z+Ü&co@example.com'

# A well-formed post with every field filled, itself awkward for PHP and HTML.
COMPLETE = {
    "name": 'Zoë "Z" O\'Neil {$x} $y \\',
    "email": "zoe@example.org",
    "subject": 'Grüße {$subject1} "now" $5 \\',
    "message": "Line one\r\nLine two with $to and {$x}",
}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=TIMEOUT, **kwargs)


def php_escaped(text):
    """The text as the script's HTML escaping gives it under PHP 8's default flags."""
    return html.escape(text, quote=True).replace("&#x27;", "&#039;")


def posted_option_text(option_html):
    """What a browser posts for an <option> without a value: its text, HTML-decoded, with
    ASCII whitespace stripped from the ends and every inner run made one blank."""
    return re.sub(r"[ \t\n\f\r]+", " ", html.unescape(option_html)).strip(" ")


def build(folder, *args, name="contact.php"):
    """Writes a script with brelvanto-build; gives its path and the snippet's lines."""
    path = os.path.join(folder, name)
    result = run([TOOLS.build_tool, *[a.encode() for a in args], path.encode()])
    if result.returncode != 0:
        raise AssertionError(f"brelvanto-build {args} failed: {result.stderr.decode()}")
    return path, result.stdout.decode().split("\n")[:-1]


class Mail:
    """One message as mail() handed it to sendmail: the header lines and the body."""

    def __init__(self, folder):
        with open(os.path.join(folder, "args"), encoding="utf-8") as f:
            self.args = [line for line in f.read().split("\n") if line]
        with open(os.path.join(folder, "message"), "rb") as f:
            raw = f.read().decode("utf-8")
        head, blank, self.body = raw.partition("\r\n\r\n")
        if not blank:
            raise AssertionError(f"no blank line ends the headers: {raw!r}")
        # A lone CR or LF counts as a line break too: mail servers take it as one.
        self.header_lines = re.split(r"\r\n|\r|\n", head)

    def header_names(self):
        return [line.partition(":")[0] for line in self.header_lines]

    def header(self, name):
        values = [l[len(name) + 2:] for l in self.header_lines if l.startswith(name + ": ")]
        if len(values) != 1:
            raise AssertionError(f"{len(values)} {name} headers in {self.header_lines}")
        return values[0]


class Response:
    def __init__(self, cgi_output, log, mails):
        head, _, page = cgi_output.partition("\r\n\r\n")
        self.headers = head.split("\r\n")
        self.page = page
        self.log = log
        self.mails = mails

    def title(self):
        found = re.findall(r"<title>(.*)</title>", self.page)
        if len(found) != 1:
            raise AssertionError(f"page has {len(found)} titles:\n{self.page}")
        return found[0]


def post(script, fields, sendmail_status=0):
    """Posts the fields to the script as a browser does, through php-cgi."""
    folder = tempfile.mkdtemp(dir=os.path.dirname(script))
    mails = os.path.join(folder, "mails")
    os.mkdir(mails)
    log = os.path.join(folder, "php-errors.log")
    body = urllib.parse.urlencode(list(fields.items()), encoding="utf-8").encode("ascii")
    sendmail = shlex.join(["/bin/sh", CAPTURE, mails, str(sendmail_status)])
    env = {
        "PATH": "/usr/bin:/bin",
        "GATEWAY_INTERFACE": "CGI/1.1",
        "SERVER_PROTOCOL": "HTTP/1.1",
        "SERVER_NAME": "localhost",
        "REDIRECT_STATUS": "200",
        "REQUEST_METHOD": "POST",
        "CONTENT_TYPE": "application/x-www-form-urlencoded",
        "CONTENT_LENGTH": str(len(body)),
        "SCRIPT_FILENAME": script,
        "SCRIPT_NAME": "/" + os.path.basename(script),
        "REQUEST_URI": "/" + os.path.basename(script),
        "REMOTE_ADDR": "127.0.0.1",
    }
    # -n: no php.ini, so only these settings count; every report goes to the log.
    command = [TOOLS.php_cgi, "-n",
               "-d", "error_reporting=-1", "-d", "display_errors=0",
               "-d", "log_errors=1", "-d", "error_log=" + log,
               "-d", "date.timezone=UTC", "-d", "sendmail_path=" + sendmail]
    result = run(command, input=body, env=env)
    if result.returncode != 0:
        raise AssertionError(f"php-cgi exited {result.returncode}: {result.stderr.decode()}")
    reports = result.stderr.decode()
    if os.path.exists(log):
        with open(log, encoding="utf-8") as f:
            reports += f.read()
    found = [Mail(os.path.join(mails, m)) for m in sorted(os.listdir(mails))]
    return Response(result.stdout.decode("utf-8"), reports, found)


def expected_times(before, after):
    """The time stamps the script may form between the two moments (UTC)."""
    stamps = set()
    t = before.replace(microsecond=0)
    while t <= after:
        hour = (t.hour % 12 or 12) - 2
        if hour <= 0:
            hour += 12
        stamps.add(f"{hour}:{t:%M}:{t:%S} on {t.day}/{t:%m}/{t:%y}")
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

    def assertErrorPage(self, response, named):
        self.assertEqual(response.title(), "Contact email error")
        self.assertIn("Email message wasn't sent", response.page)
        for field, line in EMPTY_LINES.items():
            self.assertEqual(line in response.page, field in named,
                             f"{line!r} on the error page; expected only {named}")
        self.assertEqual(response.mails, [])


class Lint(PhpCase):
    """php -l accepts every script, whatever the values and the required fields."""

    def assertLints(self, path):
        result = run([TOOLS.php, "-n", "-l", path])
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        self.assertIn(b"No syntax errors detected", result.stdout)

    def test_awkward_values(self):
        rows = [
            ("single", ["--to", AWKWARD_ADDRESS, "--prefix", AWKWARD_PREFIX]),
            ("empty values", ["--to", "", "--prefix", ""]),
            ("trailing backslash", ["--to", "a@example.com\\", "--prefix", "cost $\\"]),
            ("choice", ["--choice", 'Say "hi" $x {$y} \\', AWKWARD_ADDRESS,
                        "--choice", "Ünïcödé  & <b>", "b\\@example.com\\",
                        "--prefix", AWKWARD_PREFIX]),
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
            ("trailing backslash", "owner@example.com\\", "cost $\\"),
            ("empty prefix", "owner@example.com", ""),
        ]
        for label, to, prefix in rows:
            with self.subTest(label):
                script, _ = build(self.folder, "--to", to, "--prefix", prefix)
                before = datetime.datetime.now(datetime.timezone.utc)
                response = post(script, COMPLETE)
                after = datetime.datetime.now(datetime.timezone.utc)
                self.assertQuiet(response)

                self.assertEqual(len(response.mails), 1)
                mail = response.mails[0]
                self.assertEqual(mail.args, [])
                self.assertEqual(mail.header_names(), ["To", "Subject", "Reply-To"])
                self.assertEqual(mail.header("To"), to)
                # mail() drops blanks at the end of the subject; the visitor's has none.
                self.assertEqual(mail.header("Subject"), prefix + " " + COMPLETE["subject"])
                self.assertEqual(mail.header("Reply-To"),
                                 f"{COMPLETE['name']} <{COMPLETE['email']}>")
                body = re.fullmatch(r"(.*)\r\nHost: 127\.0\.0\.1\.(\S+)\r\nTime: (.*?)\r\n",
                                    mail.body, re.S)
                self.assertIsNotNone(body, mail.body)
                self.assertEqual(body[1], "\r\n".join([
                    "",
                    "Message from: " + COMPLETE["name"],
                    "Subject: " + COMPLETE["subject"],
                    "E-mail: " + COMPLETE["email"],
                    "",
                    "Message: ",
                    COMPLETE["message"],
                    ""]))
                self.assertIn(body[3], expected_times(before, after))

                self.assertEqual(response.title(), "Email Sent")
                self.assertIn(SENT_TO + to + "</font>", response.page)
                self.assertIn("<b>Subject:</b> " + php_escaped(COMPLETE["subject"]) + "<br>",
                              response.page)
                self.assertIn("<b>From:</b> " + php_escaped(COMPLETE["email"]) + " <br>",
                              response.page)
                self.assertIn("Line one<br />\r\nLine two with $to and {$x}", response.page)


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
        script, _ = build(self.folder, "--to", "owner@example.com")
        for field in ("name", "email", "subject"):
            for breaks in ("\r\n", "\n", "\r", "\r\n\r\n"):
                with self.subTest(field=field, breaks=breaks):
                    fields = dict(COMPLETE)
                    fields[field] += breaks + "Bcc: victim@example.net"
                    response = post(script, fields)
                    self.assertQuiet(response)
                    self.assertEqual(len(response.mails), 1)
                    mail = response.mails[0]
                    self.assertEqual(mail.header_names(), ["To", "Subject", "Reply-To"],
                                     mail.header_lines)
                    kept = {f: fields[f].replace("\r", "").replace("\n", "") for f in fields}
                    self.assertEqual(mail.header("Reply-To"),
                                     f"{kept['name']} <{kept['email']}>")
                    self.assertEqual(mail.header("Subject"), "[webform] " + kept["subject"])


class Markup(PhpCase):
    """What the visitor typed comes back escaped on the confirmation page."""

    def test_posted_markup_is_escaped(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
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
    """A send that fails is reported as failed, not as sent."""

    def test_sendmail_fails(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        response = post(script, COMPLETE, sendmail_status=1)
        self.assertQuiet(response)
        self.assertEqual(response.title(), "Email not sent")
        self.assertIn(NOT_SENT, response.page)
        self.assertNotIn(SENT_TO, response.page)

    def test_sendmail_succeeds(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        response = post(script, COMPLETE)
        self.assertQuiet(response)
        self.assertEqual(response.title(), "Email Sent")
        self.assertNotIn(NOT_SENT, response.page)


class Choice(PhpCase):
    """Each recipient the snippet offers gets the mail when the visitor chooses it."""

    # The first entry is plain, so a name that fails to match cannot pass for it by falling
    # through to the default.
    RECIPIENTS = [
        ("Sales", "sales@example.com"),
        ('Say "hi"', '"quoted"@example.com'),
        ("R&D <lab>", "rnd@example.com"),
        ("Cost $100 {$x}", "cost$100{$x}@example.com"),
        ("Back\\slash \\", "back\\slash@example.com"),
        ("Two  blanks", "two@example.com"),
        ("  Edge blanks  ", "edge@example.com"),
        ("Tab\there", "tab@example.com"),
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

    def assertSentTo(self, sendto, address):
        response = post(self.script, {**COMPLETE, "sendto": sendto})
        self.assertQuiet(response)
        self.assertEqual(len(response.mails), 1)
        self.assertEqual(response.mails[0].header("To"), address)
        self.assertIn(SENT_TO + address + "</font>", response.page)

    def test_every_entry_gets_its_mail(self):
        self.assertEqual(len(self.options), len(self.RECIPIENTS))
        for option, (name, address) in zip(self.options, self.RECIPIENTS):
            with self.subTest(name=name):
                sendto = posted_option_text(option)
                self.assertEqual(sendto, re.sub(r"[ \t]+", " ", name).strip(" "))
                self.assertSentTo(sendto, address)

    def test_unknown_choice_goes_to_first_entry(self):
        for sendto in ("Nobody", "", "sales", "Two  blanks", "R&amp;D &lt;lab&gt;"):
            with self.subTest(sendto=sendto):
                self.assertSentTo(sendto, self.RECIPIENTS[0][1])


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
        self.assertSentTo("+1.00", self.RECIPIENTS[0][1])


class Harness(PhpCase):
    """The harness sees what it must: without these, the other tests could pass blind."""

    def test_php_reports_reach_the_log(self):
        script, _ = build(self.folder, "--to", "owner@example.com")
        fields = dict(COMPLETE)
        del fields["name"]
        response = post(script, fields)
        self.assertIn('Undefined array key "name"', response.log)

    def test_lint_sees_a_parse_error(self):
        path = os.path.join(self.folder, "broken.php")
        with open(path, "w") as f:
            f.write('<?php $to="a"b"; ?>\r\n')
        self.assertNotEqual(run([TOOLS.php, "-n", "-l", path]).returncode, 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-tool", required=True)
    parser.add_argument("--php", required=True)
    parser.add_argument("--php-cgi", required=True)
    TOOLS, rest = parser.parse_known_args()
    for tool in (TOOLS.build_tool, TOOLS.php, TOOLS.php_cgi):
        if not shutil.which(tool):
            sys.exit(f"{tool}: not found; PHP tests need php-cli and php-cgi installed")
    unittest.main(argv=[sys.argv[0]] + rest)
