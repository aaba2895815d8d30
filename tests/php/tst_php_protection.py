#!/usr/bin/env python3
"""The protections of the generated mail handler under the real PHP interpreter: the bot trap,
the same-site check and the hourly limit per visitor.

Posts go through php-cgi one at a time, and through PHP's built-in server with several workers
for posts that arrive together. sendmail is replaced by capture_sendmail.sh, so every mail lands
in a folder. PHP reports every warning, notice and deprecation into a log that must stay empty
unless a test expects a line there.

    tst_php_protection.py --build-tool BRELVANTO_BUILD --php PHP --php-cgi PHP_CGI [unittest args]
"""

import concurrent.futures
import hashlib
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "lib"))
import php_cgi  # noqa: E402
import php_post  # noqa: E402
from php_cgi import TIMEOUT, TOOLS, run  # noqa: E402

TRAP = "extra_notes"
COMPLETE = {
    "name": "Ann Visitor",
    "email": "ann@example.org",
    "subject": "Hello",
    "message": "A question about rooms.",
}
SENT_TITLE = "Email Sent"
ERROR_TITLE = "Contact email error"
OTHER_SITE = "This form only takes messages sent from its own web site."
TOO_MANY = "Too many messages came from your address in the last hour."


def build(folder, *args, name="contact.php"):
    """Writes a script to owner@example.com with brelvanto-build; gives its path and the
    snippet's text."""
    return php_cgi.build(folder, ["--to", "owner@example.com", *args], name=name)


class Site(php_post.Site):
    """A site of its own beside the script, with its own temporary folder, that shows PHP's
    reports in the log alone, as a site in production does."""

    def __init__(self, script):
        folder = script + ".site"
        super().__init__(script, folder, os.path.join(folder, "temp"), display_errors=False)

    def counts_file(self):
        """Where the script keeps its counts: named after the script's own path."""
        digest = hashlib.sha1(os.path.realpath(self.script).encode()).hexdigest()
        return os.path.join(self.temp, f"brelvanto-{digest}.counts")


class ProtectionCase(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="brelvanto-protect-")
        self.folder = self._folder.name

    def tearDown(self):
        self._folder.cleanup()

    def site(self, *args, name="contact.php"):
        script, _ = build(self.folder, *args, name=name)
        return Site(script)

    def assertSent(self, response, site):
        self.assertEqual(response.log, "", "PHP reported something")
        self.assertEqual(response.status, 200)
        self.assertEqual(response.title(), SENT_TITLE)
        self.assertEqual(len(response.mails), 1)
        mail = response.mails[0]
        self.assertEqual(mail.to(), "owner@example.com")
        self.assertEqual(mail.subject(), "[webform] " + COMPLETE["subject"])
        self.assertEqual(mail.body().count(COMPLETE["message"]), 1)

    def assertRefused(self, response, status, reason):
        self.assertEqual(response.log, "", "PHP reported something")
        self.assertEqual(response.status, status, response.page)
        self.assertEqual(response.title(), ERROR_TITLE)
        self.assertIn(reason, response.page)
        self.assertIn("Email message wasn't sent", response.page)
        self.assertEqual(response.mails, [])


class Lint(ProtectionCase):
    """php -l accepts the script with any set of protections."""

    def test_every_combination(self):
        for trap in ([], ["--trap"]):
            for same_site in ([], ["--same-site"]):
                for per_hour in ([], ["--per-hour", "1"], ["--per-hour", "10000"]):
                    for mode in (["--require", "email"], ["--require", "name,message"]):
                        args = [*trap, *same_site, *per_hour, *mode]
                        with self.subTest(args=args):
                            script, _ = build(self.folder, *args)
                            result = run([TOOLS.php, "-n", "-l", script])
                            self.assertEqual(result.returncode, 0,
                                             result.stdout.decode() + result.stderr.decode())


class BotTrap(ProtectionCase):
    """A post that leaves out the trap field or fills it sends nothing, logs nothing and gets
    the normal confirmation page."""

    def test_snippet_holds_the_hidden_field_once(self):
        _, snippet = build(self.folder, "--trap")
        fields = re.findall(r'<input[^>]*name="' + TRAP + '"[^>]*>', snippet)
        self.assertEqual(len(fields), 1, snippet)
        for attribute in ('tabindex="-1"', 'autocomplete="off"', 'value=""'):
            self.assertIn(attribute, fields[0])
        self.assertRegex(snippet, r'<div style="position: absolute; left: -10000px;[^"]*" '
                                  r'aria-hidden="true">')
        _, plain = build(self.folder)
        self.assertNotIn(TRAP, plain)

    def test_posts(self):
        site = self.site("--trap")
        rows = [
            ("a person: the field posted empty", {**COMPLETE, TRAP: ""}, True),
            ("a bot that leaves the field out", dict(COMPLETE), False),
            ("a bot that fills it", {**COMPLETE, TRAP: "http://spam.example/"}, False),
            ("a bot that fills it with a blank", {**COMPLETE, TRAP: " "}, False),
            ("a bot that posts it as a list", {**COMPLETE, TRAP + "[]": ""}, False),
            # Caught by the trap, a post is not judged on its fields: the bot gets the same page.
            ("a bot that posts nothing else", {TRAP: "x"}, False),
            ("a bot that posts lists only", {f + "[]": "x" for f in COMPLETE}, False),
            ("a bot that posts an empty form", {}, False),
        ]
        for label, fields, sent in rows:
            with self.subTest(label):
                response = site.post(fields)
                self.assertEqual(response.log, "", "nothing is logged, not even for a bot")
                self.assertEqual(response.status, 200)
                self.assertEqual(response.title(), SENT_TITLE, "the bot learns nothing")
                self.assertIn("Email was sucesfully sent to: owner@example.com", response.page)
                self.assertEqual(len(response.mails), 1 if sent else 0)

    def test_opening_the_script_is_not_a_post(self):
        site = self.site("--trap")
        response = site.post({}, method="GET")
        self.assertEqual(response.log, "")
        self.assertEqual(response.title(), ERROR_TITLE, "a person who opens the address is told")
        self.assertEqual(response.mails, [])

    def test_trapped_posts_are_not_counted(self):
        site = self.site("--trap", "--per-hour", "1")
        for _ in range(3):
            self.assertEqual(site.post(dict(COMPLETE)).mails, [])
        self.assertSent(site.post({**COMPLETE, TRAP: ""}), site)
        self.assertRefused(site.post({**COMPLETE, TRAP: ""}), 429, TOO_MANY)
        # Over the limit or not, a bot still gets the confirmation page.
        response = site.post(dict(COMPLETE))
        self.assertEqual((response.status, response.title(), response.mails),
                         (200, SENT_TITLE, []))


class SameSite(ProtectionCase):
    """Origin, or else Referer, must name the host the script is served from."""

    def test_headers(self):
        site = self.site("--same-site")
        # (label, request headers, Host, sent)
        rows = [
            ("Origin of this host", {"Origin": "http://localhost"}, "localhost", True),
            ("Origin of this host and port", {"Origin": "http://localhost:8080"},
             "localhost:8080", True),
            ("Origin over https", {"Origin": "https://www.example.com"}, "www.example.com",
             True),
            ("host names in another case", {"Origin": "http://WWW.Example.com"},
             "www.example.COM", True),
            ("IPv6 host with a port", {"Origin": "http://[::1]:8080"}, "[::1]:8080", True),
            ("Origin of another host", {"Origin": "http://evil.test"}, "localhost", False),
            ("a host that only starts like this one", {"Origin": "http://localhost.evil.test"},
             "localhost", False),
            ("a parent domain", {"Origin": "https://example.com"}, "www.example.com", False),
            ("an opaque origin", {"Origin": "null"}, "localhost", False),
            ("an empty Origin", {"Origin": ""}, "localhost", False),
            ("Origin decides over Referer",
             {"Origin": "http://evil.test", "Referer": "http://localhost/contact.html"},
             "localhost", False),
            ("Origin of this host, Referer of another",
             {"Origin": "http://localhost", "Referer": "http://evil.test/"}, "localhost", True),
            ("Referer of this host", {"Referer": "http://localhost/contact.html?x=1"},
             "localhost", True),
            ("Referer of another host", {"Referer": "http://evil.test/page.html"}, "localhost",
             False),
            ("Referer with this host as user name", {"Referer": "http://localhost@evil.test/"},
             "localhost", False),
            ("neither header", {}, "localhost", True),
            ("a header but no Host", {"Origin": "http://localhost"}, None, False),
        ]
        for label, headers, host, sent in rows:
            with self.subTest(label):
                response = site.post(dict(COMPLETE), headers=headers, host=host)
                if sent:
                    self.assertSent(response, site)
                else:
                    self.assertRefused(response, 403, OTHER_SITE)

    def test_the_trap_judges_first(self):
        site = self.site("--same-site", "--trap")
        response = site.post(dict(COMPLETE), headers={"Origin": "http://evil.test"})
        self.assertEqual((response.status, response.title(), response.mails, response.log),
                         (200, SENT_TITLE, [], ""))
        self.assertRefused(site.post({**COMPLETE, TRAP: ""}, headers={"Origin": "http://evil.test"}),
                           403, OTHER_SITE)
        self.assertSent(site.post({**COMPLETE, TRAP: ""}, headers={"Origin": "http://localhost"}), site)


class HourlyLimit(ProtectionCase):
    """At most N mails per rolling hour from one visitor's address."""

    def test_n_mails_then_429(self):
        site = self.site("--per-hour", "3")
        for _ in range(3):
            self.assertSent(site.post(dict(COMPLETE)), site)
        over = site.post(dict(COMPLETE))
        self.assertRefused(over, 429, TOO_MANY)
        self.assertIn("Please try again later.", over.page)
        retry = [int(h.split(": ")[1]) for h in over.headers if h.startswith("Retry-After: ")]
        self.assertEqual(len(retry), 1, over.headers)
        self.assertTrue(3590 <= retry[0] <= 3600, retry)
        # Another visitor is counted apart.
        self.assertSent(site.post(dict(COMPLETE), remote="192.0.2.7"), site)
        self.assertSent(site.post(dict(COMPLETE), remote="2001:db8::1"), site)
        self.assertRefused(site.post(dict(COMPLETE)), 429, TOO_MANY)

    def test_refused_posts_are_not_counted(self):
        site = self.site("--per-hour", "1")
        # The error page for an empty field sends nothing, so it takes nothing of the limit.
        response = site.post({**COMPLETE, "message": ""})
        self.assertEqual((response.title(), response.mails), (ERROR_TITLE, []))
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertRefused(site.post(dict(COMPLETE)), 429, TOO_MANY)

    def test_two_scripts_count_apart(self):
        first = self.site("--per-hour", "1", name="first.php")
        second = self.site("--per-hour", "1", name="second.php")
        second.temp = first.temp
        self.assertSent(first.post(dict(COMPLETE)), first)
        self.assertSent(second.post(dict(COMPLETE)), second)
        self.assertRefused(first.post(dict(COMPLETE)), 429, TOO_MANY)

    def test_an_hour_old_count_is_dropped(self):
        site = self.site("--per-hour", "2")
        now = int(time.time())
        with open(site.counts_file(), "w", encoding="ascii") as f:
            f.write(f"{now - 3700} 127.0.0.1\n{now - 3601} 127.0.0.1\n"
                    f"{now - 3500} 127.0.0.1\n{now - 10} 192.0.2.9\n"
                    "not a count line\n")
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertRefused(site.post(dict(COMPLETE)), 429, TOO_MANY)
        with open(site.counts_file(), encoding="ascii") as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 3, lines)
        self.assertEqual(lines[:2], [f"{now - 3500} 127.0.0.1", f"{now - 10} 192.0.2.9"])
        self.assertRegex(lines[2], r"^\d+ 127\.0\.0\.1$")

    def test_new_counts_file_is_private(self):
        site = self.site("--per-hour", "2")
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertEqual(os.stat(site.counts_file()).st_mode & 0o077, 0)

    def test_unusable_counts_file_leaves_the_form_working(self):
        site = self.site("--per-hour", "1")
        plain_file = os.path.join(self.folder, "plain-file")
        with open(plain_file, "w", encoding="ascii"):
            pass
        rows = [
            ("temporary folder missing", os.path.join(self.folder, "no-such-folder")),
            ("temporary folder under a regular file", os.path.join(plain_file, "temp")),
            ("read-only file system", "/proc"),
        ]
        for label, temp in rows:
            with self.subTest(label):
                for _ in range(2):
                    response = site.post(dict(COMPLETE), temp=temp)
                    self.assertEqual(response.status, 200)
                    self.assertEqual(response.title(), SENT_TITLE)
                    self.assertEqual(len(response.mails), 1)
                    lines = response.log.splitlines()
                    self.assertEqual(len(lines), 1, response.log)
                    self.assertIn("counts file", lines[0])
                    self.assertIn("hourly limit is off", lines[0])
                    self.assertNotIn("PHP Warning", lines[0])

    def test_counts_path_that_is_a_folder(self):
        site = self.site("--per-hour", "1")
        os.mkdir(site.counts_file())
        response = site.post(dict(COMPLETE))
        self.assertEqual((response.title(), len(response.mails)), (SENT_TITLE, 1))
        self.assertEqual(len(response.log.splitlines()), 1, response.log)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class ParallelPosts(ProtectionCase):
    """Posts that arrive together through PHP's built-in server with several workers never
    send more than the limit between them."""

    def test_twenty_at_once(self):
        limit = 5
        site = self.site("--per-hour", str(limit))
        port = free_port()
        env = {**os.environ, "PHP_CLI_SERVER_WORKERS": "8"}
        server = subprocess.Popen(
            [TOOLS.php, *site.settings(), "-S", f"127.0.0.1:{port}", "-t",
             os.path.dirname(site.script)],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            url = f"http://127.0.0.1:{port}/{os.path.basename(site.script)}"
            deadline = time.monotonic() + 10
            while True:
                try:
                    with socket.create_connection(("127.0.0.1", port), timeout=1):
                        break
                except OSError:
                    if time.monotonic() > deadline:
                        raise AssertionError("PHP's built-in server did not start")
                    time.sleep(0.05)
            body = urllib.parse.urlencode(COMPLETE).encode("ascii")

            def one_post(_):
                request = urllib.request.Request(url, data=body, method="POST")
                try:
                    with urllib.request.urlopen(request, timeout=TIMEOUT) as answer:
                        return answer.status
                except urllib.error.HTTPError as refused:
                    return refused.code

            with concurrent.futures.ThreadPoolExecutor(max_workers=20) as pool:
                statuses = list(pool.map(one_post, range(20)))
        finally:
            server.terminate()
            server.wait(timeout=TIMEOUT)
        self.assertEqual(sorted(statuses), [200] * limit + [429] * (20 - limit))
        self.assertEqual(site.mail_count(), limit)
        self.assertEqual(site.read_log(), "")


if __name__ == "__main__":
    php_cgi.main()
