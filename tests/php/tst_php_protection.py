#!/usr/bin/env python3
"""The protections of the generated mail handler under the real PHP interpreter: the bot trap,
the same-site check and the hourly limit per visitor, and what they cost when the server's
DNS is slow.

Posts go through php-cgi one at a time, and through PHP's built-in server with several workers
for posts that arrive together. sendmail is replaced by capture_sendmail.sh, so every mail lands
in a folder. PHP reports every warning, notice and deprecation into a log that must stay empty
unless a test expects a line there.

    tst_php_protection.py --build-tool BRELVANTO_BUILD --php PHP --php-cgi PHP_CGI [unittest args]
"""

import concurrent.futures
import fcntl
import hashlib
import ipaddress
import shlex
import shutil
import signal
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
SENT = "Email was sucesfully sent"
LIMIT_OFF = "so the hourly limit is off for this message"


# A command's own network namespace, with a loopback that is down and no route anywhere.
OWN_NETWORK = ["unshare", *([] if os.geteuid() == 0 else ["--user", "--map-root-user"]), "--net"]


def build(folder, *args, name="contact.php"):
    """Writes a script to owner@example.com with brelvanto-build; gives its path and the
    snippet's text."""
    return php_cgi.build(folder, ["--to", "owner@example.com", *args], name=name)


class Site(php_post.Site):
    """A site of its own beside the script, with its own temporary folder, that shows PHP's
    reports in the log alone, as a site in production does; ini holds further PHP settings
    for every post, NAME=VALUE."""

    def __init__(self, script):
        folder = script + ".site"
        super().__init__(script, folder, os.path.join(folder, "temp"), display_errors=False)
        self.ini = []

    def counts_folder(self):
        """Where the script keeps its counts: a folder named after the script's own path."""
        digest = hashlib.sha1(os.path.realpath(self.script).encode()).hexdigest()
        return os.path.join(self.temp, f"brelvanto-{digest}")

    def count_file(self, visitor):
        """The file of one visitor's count, named after the address the limit counts: an IPv4
        address, or the /64 network of an IPv6 address, in the spelling inet_ntop gives."""
        address = ipaddress.ip_address(visitor)
        if address.version == 6 and address.ipv4_mapped:
            address = address.ipv4_mapped
        key = str(address) if address.version == 4 else \
            str(ipaddress.ip_network(f"{address}/64", strict=False).network_address) + "/64"
        name = hashlib.sha1(key.encode()).hexdigest()
        return os.path.join(self.counts_folder(), name[:2], name)

    def settings(self, temp=None, sendmail_fails=False, ini=()):
        return super().settings(temp, sendmail_fails, [*self.ini, *ini])

    def last_mail(self):
        return php_post.Mail(os.path.join(self.mails, self.mail_files()[-1]))

    def post(self, fields, headers=None, remote="127.0.0.1", host="localhost", temp=None,
             method="POST", **cgi):
        """Posts the fields as a browser does (php_post.Site.post). A visitor's address off
        the loopback would have the script ask the name server for its host name: such a post
        runs in a network of its own that has no name server, so nothing leaves the machine."""
        if remote is not None and not ipaddress.ip_address(remote).is_loopback:
            cgi.setdefault("wrapper", OWN_NETWORK)
        return super().post(fields, method=method, headers=headers, remote=remote, host=host,
                            temp=temp, **cgi)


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

    def assertRefused(self, response, status, reason, logged=()):
        """The refusal page with that status and reason, no mail, and in the log one line for
        each text in logged, holding it, and nothing else."""
        lines = response.log.splitlines()
        self.assertEqual(len(lines), len(logged), response.log)
        for line, text in zip(lines, logged):
            self.assertIn("Contact form: ", line)
            self.assertIn(text, line)
            self.assertNotIn("PHP ", line)
        self.assertEqual(response.status, status, response.page)
        self.assertEqual(response.title(), ERROR_TITLE)
        self.assertIn(reason, response.page)
        self.assertIn("Email message wasn't sent", response.page)
        self.assertEqual(len(response.mails), 0)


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
    """A post that leaves out the trap field or fills it sends nothing, keeps nothing, and gets
    exactly the page a person's post of the same fields gets, whatever that page is: the bot
    cannot tell that it was caught."""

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

    def test_complete_posts(self):
        site = self.site("--trap")
        rows = [
            ("a person: the field posted empty", {**COMPLETE, TRAP: ""}, True),
            ("a bot that leaves the field out", dict(COMPLETE), False),
            ("a bot that fills it", {**COMPLETE, TRAP: "http://spam.example/"}, False),
            ("a bot that fills it with a blank", {**COMPLETE, TRAP: " "}, False),
            ("a bot that posts it as a list", {**COMPLETE, TRAP + "[]": ""}, False),
        ]
        for label, fields, sent in rows:
            with self.subTest(label):
                response = site.post(fields)
                self.assertEqual(response.log, "", "nothing is logged, not even for a bot")
                self.assertEqual(response.status, 200)
                self.assertEqual(response.title(), SENT_TITLE, "the bot learns nothing")
                self.assertIn(SENT + "</font>", response.page)
                self.assertEqual(len(response.mails), 1 if sent else 0)

    def assertSamePage(self, real, trapped):
        self.assertEqual(trapped.status, real.status)
        self.assertEqual(trapped.page, real.page)
        self.assertEqual([h for h in trapped.headers if not h.startswith("Retry-After")],
                         [h for h in real.headers if not h.startswith("Retry-After")])
        # A refusal that is logged is logged for a bot as for a person, so the log tells the
        # owner what happened without telling the bot anything.
        self.assertEqual(len(trapped.log.splitlines()), len(real.log.splitlines()),
                         real.log + trapped.log)

    def test_a_caught_post_gets_the_page_a_person_gets(self):
        # (label, fields, request headers, the page's status and title)
        rows = [
            ("complete", COMPLETE, {}, 200, SENT_TITLE),
            ("a field left empty", {**COMPLETE, "message": " "}, {}, 200, ERROR_TITLE),
            ("not an address", {**COMPLETE, "email": "ann"}, {}, 200, ERROR_TITLE),
            ("a message too long", {**COMPLETE, "message": "x" * 50001}, {}, 200, ERROR_TITLE),
            ("no fields but the trap", {}, {}, 200, ERROR_TITLE),
            ("from another site", COMPLETE, {"Origin": "http://evil.test"}, 403, ERROR_TITLE),
            ("from another port", COMPLETE, {"Origin": "http://localhost:8080"}, 403,
             ERROR_TITLE),
        ]
        site = self.site("--trap", "--same-site", "--per-hour", "100")
        for label, fields, headers, status, title in rows:
            with self.subTest(label):
                real = site.post({**fields, TRAP: ""}, headers=headers)
                self.assertEqual((real.status, real.title()), (status, title), real.page)
                self.assertEqual(len(real.mails), 1 if title == SENT_TITLE else 0)
                for caught in ({**fields, TRAP: "x"}, dict(fields)):
                    trapped = site.post(caught, headers=headers)
                    self.assertSamePage(real, trapped)
                    self.assertEqual(len(trapped.mails), 0)

    def test_caught_posts_count_towards_the_limit(self):
        site = self.site("--trap", "--per-hour", "2")
        real = site.post({**COMPLETE, TRAP: ""})
        self.assertSent(real, site)
        caught = site.post(dict(COMPLETE))
        self.assertEqual((caught.status, caught.title(), len(caught.mails)), (200, SENT_TITLE, 0))
        over = site.post({**COMPLETE, TRAP: ""})
        self.assertRefused(over, 429, TOO_MANY)
        self.assertSamePage(over, site.post({**COMPLETE, TRAP: "spam"}))

    def test_opening_the_script_is_not_a_post(self):
        site = self.site("--trap")
        response = site.post({}, method="GET")
        self.assertEqual(response.log, "")
        self.assertEqual(response.title(), ERROR_TITLE, "a person who opens the address is told")
        self.assertEqual(len(response.mails), 0)


class SameSite(ProtectionCase):
    """Origin, or else Referer, must name the scheme, host and port the script is served from,
    or the site's address when one is given; each refusal is one line in the log."""

    # (label, request headers, Host, further server variables, sent)
    SERVED_FROM_HOST = [
        ("Origin of this host", {"Origin": "http://localhost"}, "localhost", {}, True),
        ("Origin of this host and port", {"Origin": "http://localhost:8080"},
         "localhost:8080", {}, True),
        ("the usual port written out in Host", {"Origin": "http://localhost"}, "localhost:80",
         {}, True),
        ("Origin over https", {"Origin": "https://www.example.com"}, "www.example.com",
         {"HTTPS": "on"}, True),
        ("https, the usual port written out", {"Origin": "https://www.example.com:443"},
         "www.example.com", {"HTTPS": "on"}, True),
        ("https told by the request scheme", {"Origin": "https://www.example.com"},
         "www.example.com", {"REQUEST_SCHEME": "https"}, True),
        ("host names in another case", {"Origin": "http://WWW.Example.com"},
         "www.example.COM", {}, True),
        ("IPv6 host with a port", {"Origin": "http://[::1]:8080"}, "[::1]:8080", {}, True),
        ("Origin of another host", {"Origin": "http://evil.test"}, "localhost", {}, False),
        ("another port of this host", {"Origin": "http://localhost:8080"}, "localhost", {},
         False),
        ("this host and port, another scheme", {"Origin": "https://localhost"}, "localhost", {},
         False),
        ("http to a page served over https", {"Origin": "http://www.example.com"},
         "www.example.com", {"HTTPS": "on"}, False),
        ("HTTPS off is plain http", {"Origin": "https://www.example.com"}, "www.example.com",
         {"HTTPS": "off"}, False),
        ("a host that only starts like this one", {"Origin": "http://localhost.evil.test"},
         "localhost", {}, False),
        ("a parent domain", {"Origin": "https://example.com"}, "www.example.com",
         {"HTTPS": "on"}, False),
        ("an opaque origin", {"Origin": "null"}, "localhost", {}, False),
        ("an empty Origin", {"Origin": ""}, "localhost", {}, False),
        ("Origin decides over Referer",
         {"Origin": "http://evil.test", "Referer": "http://localhost/contact.html"},
         "localhost", {}, False),
        ("Origin of this host, Referer of another",
         {"Origin": "http://localhost", "Referer": "http://evil.test/"}, "localhost", {}, True),
        ("Referer of this host", {"Referer": "http://localhost/contact.html?x=1"},
         "localhost", {}, True),
        ("Referer of another port", {"Referer": "http://localhost:81/contact.html"},
         "localhost", {}, False),
        ("Referer of another host", {"Referer": "http://evil.test/page.html"}, "localhost", {},
         False),
        ("Referer with this host as user name", {"Referer": "http://localhost@evil.test/"},
         "localhost", {}, False),
        ("neither header", {}, "localhost", {}, True),
        ("a header but no Host", {"Origin": "http://localhost"}, None, {}, False),
        # Debian's nginx passes Host without its port; the server's own port stands in.
        ("Host without the port the server took it on", {"Origin": "http://localhost:8080"},
         "localhost", {"SERVER_PORT": "8080"}, True),
        ("Host without its port, the usual one", {"Origin": "http://localhost"}, "localhost",
         {"SERVER_PORT": "80"}, True),
        ("Host without its port, Origin of another", {"Origin": "http://localhost:8081"},
         "localhost", {"SERVER_PORT": "8080"}, False),
        ("a port in Host outweighs the server's", {"Origin": "http://localhost:8080"},
         "localhost:8080", {"SERVER_PORT": "80"}, True),
        ("https on its own port, Host without it", {"Origin": "https://[::1]:8443"}, "[::1]",
         {"HTTPS": "on", "SERVER_PORT": "8443"}, True),
        # Without the site's address the script knows its site only by Host, which the post
        # itself sends: a page that reaches the server by another name passes (README).
        ("Host and Origin both of another name", {"Origin": "http://evil.test"}, "evil.test",
         {}, True),
    ]

    # With the site's address https://www.example.com: Host no longer counts.
    FOR_THE_SITES_ADDRESS = [
        ("the site, behind a proxy that rewrites Host", {"Origin": "https://www.example.com"},
         "127.0.0.1:8080", {}, True),
        ("the site, served as it says", {"Origin": "https://www.example.com"},
         "www.example.com", {"HTTPS": "on"}, True),
        ("the site with its usual port", {"Origin": "https://www.example.com:443"},
         "127.0.0.1:8080", {}, True),
        ("the site in capitals", {"Origin": "HTTPS://WWW.EXAMPLE.COM"}, "127.0.0.1:8080", {},
         True),
        ("Referer of the site", {"Referer": "https://www.example.com/contact.html?x=1"},
         "127.0.0.1:8080", {}, True),
        ("neither header", {}, "127.0.0.1:8080", {}, True),
        ("Host and Origin both of another name: a rebinding page",
         {"Origin": "http://evil.test"}, "evil.test", {}, False),
        ("Host and Origin both of the proxy", {"Origin": "http://127.0.0.1:8080"},
         "127.0.0.1:8080", {}, False),
        ("the site over http", {"Origin": "http://www.example.com"}, "www.example.com", {},
         False),
        ("the site on another port", {"Origin": "https://www.example.com:8443"},
         "www.example.com:8443", {"HTTPS": "on"}, False),
        ("another host of the domain", {"Origin": "https://example.com"}, "example.com",
         {"HTTPS": "on"}, False),
        ("an opaque origin", {"Origin": "null"}, "www.example.com", {"HTTPS": "on"}, False),
    ]

    def check_rows(self, site, rows):
        for label, headers, host, environ, sent in rows:
            with self.subTest(label):
                response = site.post(dict(COMPLETE), headers=headers, host=host,
                                     environ=environ)
                if sent:
                    self.assertSent(response, site)
                else:
                    shown = headers.get("Origin", headers.get("Referer"))
                    self.assertRefused(response, 403, OTHER_SITE, logged=["another site"])
                    if shown:
                        self.assertIn(shown, response.log)

    def test_served_from_host(self):
        self.check_rows(self.site("--same-site"), self.SERVED_FROM_HOST)

    def test_the_sites_address(self):
        self.check_rows(self.site("--site", "https://www.example.com"),
                        self.FOR_THE_SITES_ADDRESS)
        # Written with its usual port and a slash, the address is the same origin.
        self.check_rows(self.site("--same-site", "--site", "HTTPS://www.example.com:443/",
                                  name="other.php"), self.FOR_THE_SITES_ADDRESS)

    def test_what_a_refusal_logs_is_one_line(self):
        site = self.site("--same-site")
        response = site.post(dict(COMPLETE), headers={
            "Origin": "http://evil.test/\r\n[fake] Contact form: sent\x07" + "x" * 3000})
        self.assertRefused(response, 403, OTHER_SITE, logged=["another site"])
        self.assertNotIn("\x07", response.log)
        self.assertLess(len(response.log), 1000, "the log line is cut short")


class HourlyLimit(ProtectionCase):
    """At most N mails per rolling hour from one visitor: one IPv4 address, or one IPv6 /64,
    however the address is written."""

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

    def test_one_visitor_however_the_address_is_written(self):
        site = self.site("--per-hour", "3")
        # (the addresses of one visitor, in the order posted; one more after them)
        rows = [
            ("an IPv4 address, and mapped into IPv6",
             ["192.0.2.7", "::ffff:192.0.2.7", "::FFFF:C000:0207"], "192.0.2.7"),
            ("one IPv6 address written three ways",
             ["2001:db8::1", "2001:DB8:0:0:0:0:0:1", "2001:0db8:0000:0000:0000:0000:0000:0001"],
             "2001:db8::0:1"),
            ("addresses of one /64",
             ["2001:db8:0:7::1", "2001:db8:0:7:ffff:ffff:ffff:ffff", "2001:db8:0:7:1:2:3:4"],
             "2001:db8:0:7:abcd::"),
        ]
        for label, addresses, another in rows:
            with self.subTest(label):
                for address in addresses:
                    self.assertSent(site.post(dict(COMPLETE), remote=address), site)
                self.assertRefused(site.post(dict(COMPLETE), remote=another), 429, TOO_MANY)
        # The next /64, and the next IPv4 address, are other visitors.
        self.assertSent(site.post(dict(COMPLETE), remote="2001:db8:0:8::1"), site)
        self.assertSent(site.post(dict(COMPLETE), remote="192.0.2.8"), site)

    def test_forty_addresses_of_one_network_send_the_limit(self):
        site = self.site("--per-hour", "5")
        statuses = [site.post(dict(COMPLETE), remote=f"2001:db8:1:2::{i:x}").status
                    for i in range(1, 41)]
        self.assertEqual(statuses, [200] * 5 + [429] * 35)
        self.assertEqual(site.mail_count(), 5)

    def test_refused_posts_are_not_counted(self):
        site = self.site("--per-hour", "1")
        # The error page for an empty field sends nothing, so it takes nothing of the limit.
        response = site.post({**COMPLETE, "message": ""})
        self.assertEqual((response.title(), len(response.mails)), (ERROR_TITLE, 0))
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertRefused(site.post(dict(COMPLETE)), 429, TOO_MANY)

    def test_two_scripts_count_apart(self):
        first = self.site("--per-hour", "1", name="first.php")
        second = self.site("--per-hour", "1", name="second.php")
        second.temp = first.temp
        self.assertSent(first.post(dict(COMPLETE)), first)
        self.assertSent(second.post(dict(COMPLETE)), second)
        self.assertRefused(first.post(dict(COMPLETE)), 429, TOO_MANY)

    def test_old_future_and_broken_times_are_dropped(self):
        site = self.site("--per-hour", "2")
        self.assertSent(site.post(dict(COMPLETE), remote="192.0.2.1"), site)
        count = site.count_file("127.0.0.1")
        os.makedirs(os.path.dirname(count), mode=0o700, exist_ok=True)
        now = int(time.time())
        # A time in the future would hold the visitor back for as long as it likes.
        with open(count, "w", encoding="ascii") as f:
            f.write(f"{now - 3700}\n{now - 3601}\n{now - 3500}\nnot a time\n{now + 100000}\n"
                    f"{now + 5000}\n-5\n")
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertRefused(site.post(dict(COMPLETE)), 429, TOO_MANY)
        with open(count, encoding="ascii") as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertEqual(lines[0], str(now - 3500))
        self.assertTrue(now <= int(lines[1]) <= time.time(), lines)

    def test_a_visitor_reads_and_writes_only_their_own_count(self):
        site = self.site("--per-hour", "2")
        self.assertSent(site.post(dict(COMPLETE), remote="192.0.2.1"), site)
        other = site.count_file("192.0.2.1")
        before = os.stat(other)
        with open(other, "rb") as f:
            other_text = f.read()
        time.sleep(0.01)
        self.assertSent(site.post(dict(COMPLETE)), site)
        after = os.stat(other)
        self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
        with open(other, "rb") as f:
            self.assertEqual(f.read(), other_text)
        self.assertTrue(os.path.exists(site.count_file("127.0.0.1")))

    def test_a_post_prunes_the_visitors_not_seen_for_an_hour_beside_its_own(self):
        site = self.site("--per-hour", "2")
        own = site.count_file("127.0.0.1")
        shard = os.path.dirname(own)
        other_shard = os.path.join(site.counts_folder(), "00" if not shard.endswith("00") else "01")
        self.assertSent(site.post(dict(COMPLETE), remote="192.0.2.1"), site)
        for folder in (shard, other_shard):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        hour_ago = time.time() - 3700
        entries = {}
        for label, folder, age in (("stale", shard, hour_ago), ("recent", shard, time.time() - 60),
                                   ("stale elsewhere", other_shard, hour_ago)):
            name = os.path.join(folder, os.path.basename(folder) + hashlib.sha1(
                label.encode()).hexdigest()[2:])
            for path in (name, name + ".lock"):
                with open(path, "w", encoding="ascii") as f:
                    f.write(f"{int(age)}\n")
                os.utime(path, (age, age))
            entries[label] = name
        self.assertSent(site.post(dict(COMPLETE)), site)
        # Only the post's own folder is listed: the stale entry there goes, the rest stay.
        for label, gone in (("stale", True), ("recent", False), ("stale elsewhere", False)):
            with self.subTest(label):
                for path in (entries[label], entries[label] + ".lock"):
                    self.assertEqual(os.path.exists(path), not gone, path)
        self.assertTrue(os.path.exists(own))

    def test_only_a_visitor_new_to_the_store_prunes_it(self):
        # Only a new visitor makes the store grow, so a known visitor's post lists nothing and
        # leaves a stale entry beside its own; the next newcomer to that folder removes it.
        site = self.site("--per-hour", "3")
        self.assertSent(site.post(dict(COMPLETE)), site)
        shard = os.path.dirname(site.count_file("127.0.0.1"))
        stale = os.path.join(shard, os.path.basename(shard) + "f" * 38)
        hour_ago = time.time() - 3700
        for path in (stale, stale + ".lock"):
            with open(path, "w", encoding="ascii") as f:
                f.write(f"{int(hour_ago)}\n")
            os.utime(path, (hour_ago, hour_ago))
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertTrue(os.path.exists(stale) and os.path.exists(stale + ".lock"))
        newcomer = next(address for address in (f"2001:db8:0:{n:x}::1" for n in range(1 << 16))
                        if os.path.dirname(site.count_file(address)) == shard)
        self.assertSent(site.post(dict(COMPLETE), remote=newcomer), site)
        self.assertFalse(os.path.exists(stale) or os.path.exists(stale + ".lock"))

    def test_the_counts_are_private(self):
        site = self.site("--per-hour", "2")
        self.assertSent(site.post(dict(COMPLETE)), site)
        info = os.lstat(site.counts_folder())
        self.assertEqual(oct(info.st_mode & 0o7777), oct(0o700))
        self.assertEqual(info.st_uid, os.geteuid())

    def test_unusable_counts_leave_the_form_working(self):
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
                    self.assertIn("counts folder", lines[0])
                    self.assertIn(LIMIT_OFF, lines[0])
                    self.assertNotIn("PHP Warning", lines[0])


class CountsFolder(ProtectionCase):
    """The counts folder's name can be guessed: another account of the server that makes it
    first, or puts a link or a file there, gets nothing from it. The script refuses it, says so
    in the log, and the form goes on working without the limit."""

    def premade(self, site, make):
        os.makedirs(site.temp, exist_ok=True)
        target = os.path.join(self.folder, "elsewhere")
        os.makedirs(target, exist_ok=True)
        make(site.counts_folder(), target)
        return target

    def test_refused_folders(self):
        def others_may_open(folder, _):
            os.mkdir(folder)
            os.chmod(folder, 0o777)

        def others_may_list(folder, _):
            os.mkdir(folder, 0o700)
            os.chmod(folder, 0o750)

        def a_link(folder, target):
            os.chmod(target, 0o700)
            os.symlink(target, folder)

        def a_file(folder, _):
            with open(folder, "w", encoding="ascii") as f:
                f.write("1 2 3\n")

        def another_accounts(folder, _):
            # As root, the folder of the user nobody. An ordinary user cannot make a folder
            # that another account owns, so there the folder is one that others may open.
            os.mkdir(folder, 0o700)
            if os.geteuid() == 0:
                os.chown(folder, 65534, 65534)
            else:
                os.chmod(folder, 0o707)

        rows = [
            ("a folder that everyone may open", others_may_open, "another account"),
            ("a folder that the group may list", others_may_list, "another account"),
            ("a link to a folder", a_link, "link"),
            ("a file", a_file, "link or a file"),
            ("another account's folder", another_accounts, "another account"),
        ]
        for label, make, reason in rows:
            with self.subTest(label):
                site = self.site("--per-hour", "1", name=f"{make.__name__}.php")
                target = self.premade(site, make)
                for _ in range(2):
                    response = site.post(dict(COMPLETE))
                    self.assertEqual((response.status, response.title(), len(response.mails)),
                                     (200, SENT_TITLE, 1))
                    lines = response.log.splitlines()
                    self.assertEqual(len(lines), 1, response.log)
                    self.assertIn(site.counts_folder(), lines[0])
                    self.assertIn(reason, lines[0])
                    self.assertIn(LIMIT_OFF, lines[0])
                    self.assertNotIn("PHP ", lines[0])
                self.assertEqual(os.listdir(target), [], "nothing is written through a link")
                if os.path.isdir(site.counts_folder()):
                    self.assertEqual(os.listdir(site.counts_folder()), [])

    def test_a_held_lock_is_waited_for_two_seconds_at_most(self):
        site = self.site("--per-hour", "1")
        self.assertSent(site.post(dict(COMPLETE), remote="192.0.2.1"), site)
        os.makedirs(os.path.dirname(site.count_file("127.0.0.1")), mode=0o700, exist_ok=True)
        with open(site.count_file("127.0.0.1") + ".lock", "a") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            start = time.monotonic()
            response = site.post(dict(COMPLETE))
            waited = time.monotonic() - start
        self.assertGreaterEqual(waited, 1.9)
        self.assertLess(waited, 6)
        self.assertEqual((response.title(), len(response.mails)), (SENT_TITLE, 1))
        lines = response.log.splitlines()
        self.assertEqual(len(lines), 1, response.log)
        self.assertIn("locked", lines[0])
        self.assertIn(LIMIT_OFF, lines[0])
        # Once the lock is free, the count goes on as before.
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertRefused(site.post(dict(COMPLETE)), 429, TOO_MANY)

    def test_a_request_killed_while_it_writes_the_count_leaves_it_whole(self):
        site = self.site("--per-hour", "2")
        self.assertSent(site.post(dict(COMPLETE)), site)
        count = site.count_file("127.0.0.1")
        with open(count, "rb") as f:
            counted = f.read()
        # The request dies at its first write to the new count, as when the server kills a
        # worker or the machine loses power.
        strace = shutil.which("strace")
        self.assertIsNotNone(strace, "strace is needed (scripts/packages/php.txt)")
        killed = site.post(dict(COMPLETE), check=False, wrapper=[
            strace, "-f", "-o", os.devnull, "-P", count + ".new",
            "-e", "inject=write:signal=SIGKILL"])
        self.assertEqual(len(killed.mails), 0)
        with open(count, "rb") as f:
            self.assertEqual(f.read(), counted, "the count is as it was")
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertRefused(site.post(dict(COMPLETE)), 429, TOO_MANY)


BLACKHOLE = r"""
import socket, sys
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind(("127.0.0.1", 53))
tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
tcp.bind(("127.0.0.1", 53))
tcp.listen(16)
open(sys.argv[1], "w").close()
while True:
    udp.recvfrom(4096)
"""

# Runs the rest of its arguments in a network of its own, whose name server (on its own
# loopback) takes every question and never answers.
SLOW_DNS = r"""
set -eu
"$IP" link set lo up
mount --bind "$RESOLV" /etc/resolv.conf
python3 -c "$BLACKHOLE" "$READY" &
dns=$!
while [ ! -e "$READY" ]; do sleep 0.02; done
status=0
"$@" || status=$?
kill "$dns"
exit "$status"
"""


class SlowLookup(ProtectionCase):
    """The visitor's host name is looked up only for a mail that is really sent: a reverse zone
    that never answers holds up the one post that sends, never a refused or trapped one."""

    def test_only_a_sent_mail_waits_for_dns(self):
        resolv = os.path.join(self.folder, "resolv.conf")
        with open(resolv, "w", encoding="ascii") as f:
            f.write("nameserver 127.0.0.1\noptions timeout:3 attempts:1\n")
        ip = shutil.which("ip", path="/usr/sbin:/sbin:/usr/bin:/bin")
        self.assertIsNotNone(ip, "ip is needed (iproute2)")
        unshare = ["unshare", *([] if os.geteuid() == 0 else ["--user", "--map-root-user"]),
                   "--net", "--mount"]
        # The trapped post counts, the refused ones do not: the fourth post is the second.
        site = self.site("--trap", "--same-site", "--per-hour", "2")
        counter = iter(range(1000))

        def post(fields, **kwargs):
            environment = {"RESOLV": resolv, "BLACKHOLE": BLACKHOLE, "IP": ip,
                           "READY": os.path.join(self.folder, f"dns-ready-{next(counter)}")}
            start = time.monotonic()
            response = site.post(fields, remote="192.0.2.7", environ=environment,
                                 wrapper=[*unshare, "sh", "-c", SLOW_DNS, "sh"], **kwargs)
            return response, time.monotonic() - start

        # (label, fields, request headers)
        quick = [
            ("caught by the trap", dict(COMPLETE), {}),
            ("a field left empty", {**COMPLETE, "message": "", TRAP: ""}, {}),
            ("from another site", {**COMPLETE, TRAP: ""}, {"Origin": "http://evil.test"}),
        ]
        for label, fields, headers in quick:
            with self.subTest(label):
                response, took = post(fields, headers=headers)
                self.assertEqual(len(response.mails), 0)
                self.assertLess(took, 2, "the post waited for the name server")
        sent, took = post({**COMPLETE, TRAP: ""})
        self.assertEqual((sent.title(), len(sent.mails)), (SENT_TITLE, 1))
        self.assertGreaterEqual(took, 2.5, "the name server did not hold the lookup up")
        self.assertIn("Host: 192.0.2.7.192.0.2.7", site.last_mail().body())
        over, took = post({**COMPLETE, TRAP: ""})
        self.assertEqual(over.status, 429)
        self.assertLess(took, 2, "the post over the limit waited for the name server")


def group_alive(group):
    """Whether any process of the process group is left."""
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return False
    return True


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
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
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
            # The workers are the server's children and outlive it when it alone is stopped:
            # the whole process group goes.
            os.killpg(server.pid, signal.SIGTERM)
            server.wait(timeout=TIMEOUT)
            deadline = time.monotonic() + TIMEOUT
            while group_alive(server.pid):
                if time.monotonic() > deadline:
                    os.killpg(server.pid, signal.SIGKILL)
                    break
                time.sleep(0.05)
        self.assertEqual(sorted(statuses), [200] * limit + [429] * (20 - limit))
        self.assertEqual(site.mail_count(), limit)
        self.assertEqual(site.read_log(), "")


if __name__ == "__main__":
    php_cgi.main()
