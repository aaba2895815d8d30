#!/usr/bin/env python3
"""The generated mail handler on servers that are not kind to it, under the real PHP
interpreter: posts whose fields PHP threw away, a PHP with functions disabled, a full disk
under the kept copy, PHP's own start-up warnings, a run without a visitor's address; and
pages that never give a recipient's address away.

Posts go through php-cgi, with sendmail replaced by capture_sendmail.sh, as in
tst_php_protection.py, whose site folder this harness shares.

    tst_php_failsafe.py --build-tool BRELVANTO_BUILD --php PHP --php-cgi PHP_CGI [unittest args]
"""

import json
import os
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "lib"))
sys.dont_write_bytecode = True  # the other harness is imported; nothing is written beside it
import php_cgi  # noqa: E402
import php_post  # noqa: E402
import tst_php_protection as protection  # noqa: E402

COMPLETE = protection.COMPLETE
TRAP = protection.TRAP
SENT_TITLE = protection.SENT_TITLE
ERROR_TITLE = protection.ERROR_TITLE
NOT_RECEIVED = "Your message was too large, or it could not be read."
NOT_RECEIVED_LOG = "came without its fields"
ALL_ON = ["--trap", "--same-site", "--per-hour", "5", "--from", "webform@example.com",
          "--keep", "copies.jsonl"]


class FailSafeCase(protection.ProtectionCase):
    def copies(self, site):
        """The kept copy's records, each line one JSON object."""
        with open(os.path.join(os.path.dirname(site.script), "copies.jsonl"), "rb") as f:
            text = f.read().decode("utf-8")
        self.assertTrue(text.endswith("\n"), text[-200:])
        return [json.loads(line) for line in text[:-1].split("\n")]

    def script_lines(self, response, text):
        """The log lines the script wrote (not PHP's own) that hold text."""
        return [line for line in response.log.splitlines()
                if "Contact form: " in line and text in line]


class LostPost(FailSafeCase):
    """A post whose body PHP threw away reaches the script with no fields: it is answered 413
    with the error page's look and one line in the log, never as sent, trap or no trap."""

    # (label, the request's body, its Content-Type, further PHP settings)
    ROWS = [
        ("over post_max_size",
         "name=Ann&email=ann%40example.org&subject=Hi&message=" + "%D0%96" * 800 +
         "&extra_notes=", "application/x-www-form-urlencoded", ["post_max_size=2K"]),
        ("a JSON body", json.dumps(COMPLETE), "application/json", []),
        ("PHP reads no post data",
         "name=Ann&email=ann%40example.org&subject=Hi&message=Hello&extra_notes=",
         "application/x-www-form-urlencoded", ["enable_post_data_reading=0"]),
        ("a multipart body with another boundary",
         "--other\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nAnn\r\n--other--\r\n",
         "multipart/form-data; boundary=expected", []),
        ("a multipart body without a boundary",
         "--x\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nAnn\r\n--x--\r\n",
         "multipart/form-data", []),
        ("no Content-Type", "name=Ann&email=ann%40example.org&subject=Hi&message=Hello",
         None, []),
    ]

    def test_never_sent_always_logged(self):
        for protections in ([], ["--trap"], ALL_ON):
            site = self.site(*protections, name=f"contact{len(protections)}.php")
            for label, body, content_type, ini in self.ROWS:
                with self.subTest(label, protections=protections):
                    site.ini = ini
                    output, reports = php_cgi.request(
                        site.script, site.settings(), body.encode(), "POST", "127.0.0.1",
                        "localhost", {"Origin": "http://localhost"}, content_type=content_type)
                    response = php_post.Response(output, reports + site.read_log(), [])
                    open(site.log, "w").close()
                    self.assertEqual(response.status, 413, response.page)
                    self.assertEqual(response.title(), ERROR_TITLE)
                    self.assertIn(NOT_RECEIVED, response.page)
                    self.assertNotIn("sucesfully", response.page)
                    self.assertEqual(site.mail_count(), 0)
                    ours = self.script_lines(response, NOT_RECEIVED_LOG)
                    self.assertEqual(len(ours), 1, response.log)
                    self.assertIn(f"a post of {len(body.encode())} bytes", ours[0])
                    # Besides it, at most PHP's own start-up warning about the body.
                    others = [l for l in response.log.splitlines() if l not in ours]
                    for line in others:
                        self.assertRegex(line, r"PHP Warning:  (PHP Request Startup: POST "
                                               r"Content-Length|Missing boundary)")
            if "--keep" in protections:
                self.assertFalse(os.path.exists(os.path.join(self.folder, "copies.jsonl")))

    def test_an_empty_form_is_not_a_lost_post(self):
        site = self.site("--trap")
        response = site.post({TRAP: ""})
        self.assertEqual((response.status, response.title(), response.log), (200, ERROR_TITLE, ""))
        self.assertNotIn(NOT_RECEIVED, response.page)
        response = site.post({})
        self.assertEqual((response.status, response.title(), response.log), (200, ERROR_TITLE, ""))


class NoAddressShown(FailSafeCase):
    """No page the script answers with, to a person or a bot, shows a recipient's address:
    the confirmation names the chosen entry, or ends after "sent"."""

    def test_no_page_shows_an_address(self):
        scripts = [
            ("one address", ["--to", "owner@example.com"], None),
            ("a choice", ["--choice", "Sales", "sales@example.com",
                          "--choice", "Support", "help@example.com"], "Support"),
        ]
        for label, recipients, chosen in scripts:
            script, _ = php_cgi.build(self.folder, [*recipients, "--trap", "--same-site",
                                                    "--per-hour", "2"],
                                      name=label.replace(" ", "-") + ".php")
            site = protection.Site(script)
            fields = {**COMPLETE, "sendto": "Support"}
            pages = []
            for posted, headers in (
                    ({**fields, TRAP: ""}, {}),
                    (dict(fields), {}),
                    ({**fields, TRAP: "spam"}, {}),
                    ({**fields, "message": "", TRAP: ""}, {}),
                    ({**fields, TRAP: ""}, {"Origin": "http://evil.test"}),
                    ({**fields, TRAP: ""}, {}),
                    (dict(fields), {})):
                pages.append(site.post(posted, headers=headers))
            pages.append(site.post({}, method="GET"))
            with self.subTest(label):
                self.assertEqual([p.status for p in pages], [200, 200, 429, 200, 403, 429, 429,
                                                             200])
                for page in pages:
                    self.assertNotIn("example.com", page.page)
                sent = "Email was sucesfully sent" + (f" to: {chosen}" if chosen else "")
                self.assertIn(sent + "</font>", pages[0].page)
                self.assertEqual(pages[1].page, pages[0].page)


class HardenedPhp(FailSafeCase):
    """A PHP with functions disabled, as hosts harden it, still answers with a clear page and
    never a fatal error: what it lacks costs a host name, a lock or a log line, never the
    message; without mail() the message is "could not be sent" and logged."""

    # A list as hosts publish them: everything that starts a process or reaches the system.
    COMMON = ("exec,passthru,shell_exec,system,proc_open,popen,proc_nice,escapeshellarg,"
              "escapeshellcmd,pcntl_exec,dl,putenv,ini_set,ini_alter,show_source,highlight_file,"
              "symlink,link,chown,chgrp,posix_kill,posix_getpwuid,posix_geteuid,posix_uname,"
              "getmypid,get_current_user,set_time_limit,ignore_user_abort")

    # (label, disable_functions, sent, the lines the log holds for each post)
    ROWS = [
        ("a common list", COMMON, True, []),
        ("gethostbyaddr", "gethostbyaddr", True, []),
        ("flock", "flock", True, ["the hourly limit is off"]),
        ("random_bytes", "random_bytes", True, []),
        ("error_log", "error_log", True, []),
        ("error_log and flock: nothing to log with", "error_log,flock", True, []),
        ("posix_geteuid", "posix_geteuid", True, []),
        ("umask", "umask", True, []),
        ("mail", "mail", False, ["could not be sent"]),
        ("all of them", COMMON + ",gethostbyaddr,flock,random_bytes,umask,mail", False,
         ["the hourly limit is off", "could not be sent"]),
    ]

    def test_each_list(self):
        for label, disabled, sent, logged in self.ROWS:
            with self.subTest(label):
                script, _ = php_cgi.build(self.folder, ["--to", "owner@example.com", *ALL_ON],
                                          name=f"contact-{len(os.listdir(self.folder))}.php")
                site = protection.Site(script)
                site.ini = ["disable_functions=" + disabled, "display_errors=1"]
                pages = [site.post({**COMPLETE, TRAP: ""}) for _ in range(2)]
                for response in pages:
                    self.assertNotIn("PHP Fatal", response.log)
                    self.assertNotIn("PHP Warning", response.log)
                    self.assertNotIn("Fatal error", response.page)
                    self.assertNotIn("Warning", response.page)
                    self.assertEqual(response.status, 200)
                    self.assertEqual(response.title(), SENT_TITLE if sent else "Email not sent")
                    self.assertEqual(len(response.mails), 1 if sent else 0)
                    lines = response.log.splitlines()
                    self.assertEqual(len(lines), len(logged), response.log)
                    for line, text in zip(lines, logged):
                        self.assertIn("Contact form: ", line)
                        self.assertIn(text, line)
                if sent:
                    self.assertEqual(site.last_mail().header("From"), "webform@example.com")
                # Each message is kept with its result, and the two ids differ.
                copies = self.copies(site)
                self.assertEqual(len(copies), 4, copies)
                self.assertEqual([c.get("sent") for c in copies], [None, sent, None, sent])
                self.assertEqual(copies[1]["id"], copies[0]["id"])
                self.assertNotEqual(copies[0]["id"], copies[2]["id"])
                self.assertRegex(copies[0]["id"], r"^[0-9a-f]{16}$")
                os.remove(os.path.join(self.folder, "copies.jsonl"))


# Runs the rest of its arguments with the kept copy's folder on a small file system of its
# own, of which a ballast file takes all but a few pages; the copy file is carried onto it
# before and back off it after.
FULL_DISK = r"""
set -eu
cp "$COPY" "$BEFORE"
mount -t tmpfs -o size=64k tmpfs "$FOLDER"
cp "$BEFORE" "$COPY"
chmod 600 "$COPY"
head -c 45056 /dev/zero >"$FOLDER/ballast"
status=0
"$@" || status=$?
cp "$COPY" "$AFTER"
umount "$FOLDER"
exit "$status"
"""


class KeptCopy(FailSafeCase):
    """The kept copy is this account's alone, and a write that the disk cuts short is taken
    back whole, so the file always reads line by line."""

    def test_created_private(self):
        site = self.site("--keep", "copies.jsonl")
        self.assertSent(site.post(dict(COMPLETE)), site)
        path = os.path.join(self.folder, "copies.jsonl")
        self.assertEqual(oct(os.stat(path).st_mode & 0o777), oct(0o600))
        # A file the owner made, with the rights they chose, keeps them.
        os.chmod(path, 0o640)
        self.assertSent(site.post(dict(COMPLETE)), site)
        self.assertEqual(oct(os.stat(path).st_mode & 0o777), oct(0o640))

    def test_both_lines_go_through_one_open(self):
        site = self.site("--keep", "copies.jsonl")
        path = os.path.join(self.folder, "copies.jsonl")
        trace = os.path.join(self.folder, "trace")
        strace = shutil.which("strace")
        self.assertIsNotNone(strace, "strace is needed (scripts/packages/php.txt)")
        for run_number in (1, 2):
            with self.subTest(file_there_before=run_number == 2):
                self.assertSent(site.post(dict(COMPLETE), wrapper=[
                    strace, "-f", "-o", trace, "-P", path, "-e", "trace=open,openat,creat"]),
                    site)
                with open(trace, encoding="utf-8") as f:
                    opens = [line for line in f if "copies.jsonl" in line and "= -1" not in line]
                self.assertEqual(len(opens), 1, opens)
                records = self.copies(site)
                self.assertEqual(len(records), 2 * run_number)
                self.assertEqual(records[-1], {"id": records[-2]["id"], "sent": True})
                self.assertEqual(oct(os.stat(path).st_mode & 0o777), oct(0o600))

    def test_a_full_disk_leaves_whole_lines(self):
        os.mkdir(os.path.join(self.folder, "private"))
        script, _ = php_cgi.build(self.folder, ["--to", "owner@example.com",
                                                "--keep", "private/copies.jsonl"])
        site = protection.Site(script)
        copy = os.path.join(self.folder, "private", "copies.jsonl")
        first = {**COMPLETE, "message": "The first message."}
        self.assertEqual(len(site.post(first).mails), 1)
        unshare = ["unshare", *([] if os.geteuid() == 0 else ["--user", "--map-root-user"]),
                   "--mount"]
        before, after = (os.path.join(self.folder, name) for name in ("before", "after"))
        environment = {"COPY": copy, "FOLDER": os.path.dirname(copy), "BEFORE": before,
                       "AFTER": after}
        too_big = {**COMPLETE, "message": "Grüße " * 6000}
        response = site.post(too_big, environ=environment,
                             wrapper=[*unshare, "sh", "-c", FULL_DISK, "sh"])
        # The mail goes out all the same, and the log says why there is no copy.
        self.assertEqual((response.title(), len(response.mails)), (SENT_TITLE, 1))
        lines = response.log.splitlines()
        self.assertEqual(len(lines), 1, response.log)
        self.assertIn("cannot keep a copy", lines[0])
        shutil.move(after, copy)
        with open(copy, "rb") as f:
            after_full_disk = f.read()
        with open(before, "rb") as f:
            self.assertEqual(after_full_disk, f.read(), "the cut-short record is taken back")
        last = {**COMPLETE, "message": "The last message."}
        self.assertEqual(len(site.post(last).mails), 1)
        with open(copy, encoding="utf-8") as f:
            records = [json.loads(line) for line in f]
        self.assertEqual([r.get("message") for r in records],
                         [first["message"], None, last["message"], None])
        self.assertEqual([r.get("sent") for r in records], [None, True, None, True])


class UnkindServer(FailSafeCase):
    """Start-up warnings, and a run with no visitor's address."""

    def test_no_visitors_address(self):
        site = self.site("--per-hour", "2", "--keep", "copies.jsonl")
        response = site.post(dict(COMPLETE), remote=None)
        self.assertSent(response, site)
        self.assertIn("Host: unknown", site.last_mail().body())
        self.assertEqual(self.copies(site)[0]["ip"], "")

    def test_status_holds_through_start_up_warnings_with_output_buffering(self):
        # PHP warns of too many fields before the script runs. Shown on the page, the warning
        # would send the headers with it; with output_buffering, as README advises for sites
        # that show errors, the refusal keeps its status.
        site = self.site("--same-site", "--per-hour", "1")
        site.ini = ["display_errors=1", "output_buffering=4096", "max_input_vars=10"]
        many = {**COMPLETE, **{f"x{i}": "1" for i in range(20)}}
        refused = site.post(many, headers={"Origin": "http://evil.test"})
        self.assertEqual(refused.status, 403, refused.page)
        self.assertIn(protection.OTHER_SITE, refused.page)
        self.assertEqual(site.post(many).status, 200)
        over = site.post(many)
        self.assertEqual(over.status, 429, over.page)
        self.assertIn("Retry-After", "\n".join(over.headers))


if __name__ == "__main__":
    php_cgi.main()
