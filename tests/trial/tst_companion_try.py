#!/usr/bin/env python3
"""brelvanto-build --try as a process: it serves the form on 127.0.0.1, prints every caught
mail decoded, and after Ctrl-C (SIGINT) no server remains and the trial folder is gone. Both
programs' catch mode, which PHP runs as sendmail, as a process too.

    tst_companion_try.py BRELVANTO_BUILD [BRELVANTO]
"""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
import base64

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "lib"))
from smtp_servers import Certificates, EximDaemon  # noqa: E402

COMPANION = sys.argv.pop(1) if len(sys.argv) > 1 else "brelvanto-build"
PROGRAMS = [COMPANION] + ([sys.argv.pop(1)] if len(sys.argv) > 1 else [])
NAME = "Jürgen Großmann Иванов 山田太郎 🎉"
SUBJECT = "Grüße, Привет, 東京から 🙂"
MESSAGE = "Straße, Ёлка, 東京タワー, 🚀"


def children(pid):
    """The process ids whose parent is pid, read from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Companion:
    """The companion started with --try, its standard output read line by line."""

    def __init__(self, args, env):
        self.process = subprocess.Popen(
            [COMPANION, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.lines = []
        self._buffer = b""

    def read_until(self, predicate, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.lines:
                if predicate(line):
                    return line
            ready, _, _ = select.select([self.process.stdout], [], [], 0.2)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    break
                self._buffer += chunk
                *complete, self._buffer = self._buffer.split(b"\n")
                self.lines += [line.decode("utf-8") for line in complete]
        raise AssertionError("not printed in time; output so far:\n" + "\n".join(self.lines) +
                             "\nerrors:\n" + self.errors_if_ended())

    def errors_if_ended(self):
        if self.process.poll() is None:
            return "(still running)"
        return self.process.stderr.read().decode("utf-8", "replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)
        self.process.stdout.close()
        self.process.stderr.close()


class TryTest(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, TMPDIR=self.temp.name)

    def tearDown(self):
        self.temp.cleanup()

    def trial_folders(self):
        return [n for n in os.listdir(self.temp.name) if n.startswith("brelvanto-try-")]

    def test_serves_prints_the_mail_and_leaves_nothing_after_ctrl_c(self):
        companion = Companion(["--to", "owner@example.com", "--prefix", "[Grüße]",
                               "--keep", "../private/messages.jsonl", "--try", "kontakt.php"],
                              self.env)
        self.addCleanup(companion.stop)
        serving = companion.read_until(lambda l: l.startswith("Serving the form at "))
        url = serving.split()[4]
        self.assertTrue(url.startswith("http://127.0.0.1:"), serving)
        [folder_name] = self.trial_folders()
        folder = os.path.join(self.temp.name, folder_name)
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)

        with urllib.request.urlopen(url, timeout=10) as page:
            self.assertIn(b'action="kontakt.php"', page.read())
        form = urllib.parse.urlencode({"name": NAME, "email": "visitor@example.org",
                                       "subject": SUBJECT, "message": MESSAGE}).encode()
        with urllib.request.urlopen(url + "kontakt.php", data=form, timeout=10) as answer:
            self.assertEqual(answer.status, 200)
            self.assertIn(b"Email Sent", answer.read())

        companion.read_until(lambda l: l == "--- End of mail")
        printed = "\n".join(companion.lines)
        self.assertIn("To: owner@example.com\n", printed)
        self.assertIn(f"Reply-To: {NAME} <visitor@example.org>\n", printed)
        self.assertIn(f"Subject: [Grüße] {SUBJECT}\n", printed)
        self.assertIn(f"\n{MESSAGE}\n", printed)
        kept = companion.read_until(lambda l: l.startswith("Kept: ") and '"sent":true' in l)
        self.assertTrue(os.path.isfile(os.path.join(folder, "private", "messages.jsonl")), kept)

        servers = children(companion.process.pid)
        self.assertEqual(len(servers), 1, servers)
        self.assertTrue(alive(servers[0]))
        companion.process.send_signal(signal.SIGINT)
        self.assertEqual(companion.process.wait(10), 0, companion.errors_if_ended())
        self.assertFalse(alive(servers[0]), "the PHP server outlived the companion")
        self.assertFalse(os.path.exists(folder))
        self.assertEqual(self.trial_folders(), [])

    def test_without_php_says_so_and_starts_nothing(self):
        empty = os.path.join(self.temp.name, "bin")
        os.mkdir(empty)
        result = subprocess.run([COMPANION, "--to", "owner@example.com", "--try", "contact.php"],
                                capture_output=True, text=True, timeout=10,
                                env=dict(self.env, PATH=empty))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("php-cli", result.stderr)
        self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertEqual(self.trial_folders(), [])

    def test_try_and_snippet_together_are_refused(self):
        result = subprocess.run([COMPANION, "--to", "owner@example.com", "--snippet", "x.html",
                                 "--try", "contact.php"],
                                capture_output=True, text=True, timeout=10, env=self.env)
        self.assertEqual(result.returncode, 2)
        self.assertIn("--try or --snippet", result.stderr)
        self.assertEqual(self.trial_folders(), [])


class TryThroughMailServerTest(unittest.TestCase):
    """A form that sends through a mail server really sends when tried: through Exim's
    submission port (STARTTLS, AUTH), the owner reads "Sent"; with a wrong password, the
    script's own log line naming the stage and the server's reply, and the password is in no
    output and in no file of the trial but its credentials file."""

    LOGIN = "webform"
    PASSWORD = 'pa$$ "w0rd" {x} ü'

    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.TemporaryDirectory()
        os.makedirs(os.path.join(cls.shared.name, "certificates"))
        cls.certificates = Certificates(os.path.join(cls.shared.name, "certificates"))
        cls.exim = EximDaemon(os.path.join(cls.shared.name, "exim"), cls.certificates,
                              cls.LOGIN, cls.PASSWORD)

    @classmethod
    def tearDownClass(cls):
        cls.exim.stop()
        cls.shared.cleanup()

    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, TMPDIR=self.temp.name)

    def tearDown(self):
        self.temp.cleanup()

    def secrets(self, password):
        plain = password.encode()
        return [plain, base64.b64encode(plain),
                base64.b64encode(b"\0" + self.LOGIN.encode() + b"\0" + plain)]

    def try_with(self, password):
        password_file = os.path.join(self.temp.name, "password.txt")
        with open(password_file, "w", encoding="utf-8") as f:
            f.write(password + "\n")
        companion = Companion(
            ["--to", "owner@example.com", "--from", "webform@site.example.com",
             "--smtp", f"127.0.0.1:{self.exim.starttls}", "--smtp-user", self.LOGIN,
             "--smtp-password-file", password_file, "--smtp-ca", self.certificates.ca,
             "--try", "contact.php"], self.env)
        self.addCleanup(companion.stop)
        serving = companion.read_until(lambda l: l.startswith("Serving the form at "))
        url = serving.split()[4]
        folder = serving.split("(trial folder ")[1].split(")")[0]
        form = urllib.parse.urlencode({"name": NAME, "email": "visitor@example.org",
                                       "subject": SUBJECT, "message": MESSAGE}).encode()
        with urllib.request.urlopen(url + "contact.php", data=form, timeout=60) as answer:
            page = answer.read().decode("utf-8")
        outcome = companion.read_until(lambda l: l.startswith("Mail server: "), timeout=30)
        # Every file of the trial but the credentials file, while it runs.
        others = {}
        for top, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(top, name)
                if name != "contact-smtp.php":
                    with open(path, "rb") as f:
                        others[path] = f.read()
        credentials = os.path.join(folder, "contact-smtp.php")
        self.assertTrue(os.path.isfile(credentials), "the credentials file is not in place")
        self.assertEqual(os.stat(credentials).st_mode & 0o777, 0o600)
        companion.process.send_signal(signal.SIGINT)
        self.assertEqual(companion.process.wait(10), 0)
        self.assertFalse(os.path.exists(folder))
        printed = "\n".join(companion.lines) + companion.process.stderr.read().decode()
        for secret in self.secrets(password):
            self.assertNotIn(secret.decode(), printed)
            for path, content in others.items():
                self.assertNotIn(secret, content, path)
        return outcome, page

    def test_the_right_password_sends_and_says_sent(self):
        outcome, page = self.try_with(self.PASSWORD)
        self.assertEqual(outcome, "Mail server: Sent")
        self.assertIn("Email Sent", page)
        [mail] = self.exim.delivered()
        self.assertIn(b"To: owner@example.com", mail)

    def test_a_wrong_password_shows_the_scripts_log_line(self):
        outcome, page = self.try_with("not the password")
        self.assertIn("The email could not be sent", page)
        self.assertRegex(outcome, r"^Mail server: not sent: Contact form: the mail to "
                                  r"owner@example\.com could not be sent through "
                                  r"127\.0\.0\.1:\d+: ")
        self.assertIn("login", outcome.lower())
        self.assertEqual(self.exim.delivered(wait=0), [])


class CatchModeTest(unittest.TestCase):
    """PROGRAM --catch-mail FOLDER, with the arguments PHP adds for sendmail after it."""

    def test_each_program_stores_the_message_whole_and_exits_0(self):
        message = "To: owner@example.com\r\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n\r\nText\r\n"
        for program in PROGRAMS:
            with self.subTest(program=os.path.basename(program)), \
                    tempfile.TemporaryDirectory() as folder:
                # No display: the desktop program stores the mail before it opens any window.
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                result = subprocess.run([program, "--catch-mail", folder, "-t", "-i", "-f",
                                         "forms@example.com"], input=message.encode(),
                                        capture_output=True, timeout=10, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, b"")
                [name] = os.listdir(folder)
                self.assertTrue(name.endswith(".eml"), name)
                with open(os.path.join(folder, name), "rb") as stored:
                    self.assertEqual(stored.read(), message.encode())

    def test_a_folder_that_is_not_there_fails_with_the_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "missing")
            result = subprocess.run([COMPANION, "--catch-mail", missing], input=b"mail",
                                    capture_output=True, timeout=10)
            self.assertEqual(result.returncode, 1)
            self.assertIn(b"could not be stored", result.stderr)


if __name__ == "__main__":
    unittest.main()
