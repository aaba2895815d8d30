#!/usr/bin/env python3
"""The accessible pages of the generated mail handler (--accessible) under the real PHP
interpreter: every script lints, the error page names exactly the fields that stop the mail,
each with its message beside the field, and shows everything the visitor typed again, escaped.

    tst_php_accessible.py --build-tool BRELVANTO_BUILD --php PHP --php-cgi PHP_CGI [unittest args]
"""

import html
import itertools
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "lib"))
import php_cgi  # noqa: E402
from php_cgi import TOOLS, run  # noqa: E402
from tst_php_form import COMPLETE, FIELDS, PhpCase, build, post  # noqa: E402

CAPS = {"name": 200, "email": 254, "subject": 300, "message": 50000}
EMPTY = {
    "name": "Enter your name",
    "email": "Enter your email address",
    "subject": "Enter a subject",
    "message": "Enter your message",
}
TOO_LONG = {
    "name": "Shorten your name to 200 characters or fewer",
    "email": "Shorten your email address to 254 characters or fewer",
    "subject": "Shorten the subject to 300 characters or fewer",
    "message": "Shorten your message to 50,000 characters or fewer",
}
NOT_AN_ADDRESS = "Enter an email address like name@example.com"
SENT_TITLE = "Your message was sent"
ERROR_TITLE = "Error: your message was not sent"


def required_sets():
    """Every non-empty set of required fields, as --require takes it."""
    for size in range(1, 5):
        yield from (",".join(fields) for fields in itertools.combinations(FIELDS, size))


def expected_problems(required, fields):
    """The messages the error page must give, field by field in the form's order, for a post of
    fields to a script requiring the fields in required; empty when the mail must go out."""
    problems = []
    for field in FIELDS:
        value = fields[field]
        # A line break is one character to the form's maxlength, and so to the script.
        measured = value.replace("\r\n", "\n")
        if field in required and not value.strip():
            problems.append((field, EMPTY[field]))
        elif len(measured) > CAPS[field]:
            problems.append((field, TOO_LONG[field]))
        elif field == "email" and field in required and not re.fullmatch(
                r"[^@\s]+@[^@\s]+\.[a-z]+", value.strip()):
            problems.append((field, NOT_AN_ADDRESS))
    return problems


def summary(page):
    """The lines of the page's summary as (field, message)."""
    return [(field, html.unescape(text)) for field, text in re.findall(
        r'<li><a href="#contact-([a-z]+)">([^<]*)</a></li>', page)]


def marked(page):
    """The fields the page marks invalid, each with the text of the message it points at."""
    found = []
    for field in FIELDS:
        control = re.search(rf'<(?:input|textarea)[^>]* id="contact-{field}"[^>]*>', page)
        if control and 'aria-invalid="true"' in control.group(0):
            described = re.search(r'aria-describedby="([^"]+)"', control.group(0)).group(1)
            message = re.search(rf'<p id="{described}"><strong>Error:</strong> ([^<]*)</p>', page)
            found.append((field, message.group(1) if message else None))
    return found


class Lint(PhpCase):
    """php -l accepts every accessible script."""

    def test_every_set_of_required_fields_and_protection(self):
        modes = (["--to", "a@example.com"], ["--choice", 'Say "hi" $x {$y} \\', "a@b.org",
                                             "--choice", "Ünïcödé  & <b>", "b@example.com"])
        extras = ([], ["--trap"], ["--same-site", "--per-hour", "3"],
                  ["--trap", "--same-site", "--keep", "m.jsonl"])
        for required, mode, extra in itertools.product(required_sets(), modes, extras):
            with self.subTest(required=required, mode=mode[0], extra=extra):
                path, _ = build(self.folder, "--accessible", *mode, *extra,
                                "--require", required)
                result = run([TOOLS.php, "-n", "-l", path])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class ErrorPage(PhpCase):
    """Exactly the fields that stop the mail are named, in the summary and beside the field, and
    a post that the error page names nothing of is sent."""

    POSTS = {
        "complete": {},
        "all empty": {f: "" for f in FIELDS},
        "blank name and subject": {"name": " \t ", "subject": "   "},
        "not an address": {"email": "zoe@example"},
        "all too long": {f: "x" * (CAPS[f] + 1) for f in FIELDS},
        "long but within the caps": {f: "é" * CAPS[f] for f in ("name", "subject", "message")},
        "email too long and no address": {"email": "a" * 250 + "@b.org"},
        # As a browser posts a textarea: each line break CR LF, counted once by its maxlength.
        "the longest message, in lines": {"message": ("x" * 99 + "\r\n") * 500},
        "one character over, in lines": {"message": ("x" * 99 + "\r\n") * 500 + "x"},
        "a 1 MB message": {"message": "x" * 1_000_000},
    }

    def test_every_set_of_required_fields(self):
        for required in required_sets():
            for refusal_pages in ([], ["--per-hour", "1000"]):
                script, _ = build(self.folder, "--accessible", "--to", "owner@example.com",
                                  "--require", required, *refusal_pages,
                                  name=required.replace(",", "_") + str(len(refusal_pages)) + ".php")
                for what, changes in self.POSTS.items():
                    with self.subTest(required=required, post=what, refusal_pages=refusal_pages):
                        fields = {**COMPLETE, **changes}
                        response = post(script, fields)
                        self.assertQuiet(response)
                        expected = expected_problems(required.split(","), fields)
                        if not expected:
                            self.assertEqual(response.title(), SENT_TITLE)
                            self.assertEqual(len(response.mails), 1)
                            continue
                        self.assertEqual(response.title(), ERROR_TITLE)
                        self.assertEqual(response.mails, [])
                        self.assertEqual(summary(response.page), expected)
                        self.assertEqual(marked(response.page), expected)

    def test_what_was_typed_comes_back_escaped(self):
        script, _ = build(self.folder, "--accessible", "--to", "owner@example.com")
        fields = {
            "name": '"><script>alert(1)</script> Zoë',
            "email": "zoe@example' onfocus='alert(2)",
            "subject": "<b>Grüße</b> & &amp; {$x} $y \\",
            "message": "\r\nFirst line was empty\r\n</textarea><img src=x onerror=alert(3)>",
        }
        response = post(script, fields)
        self.assertQuiet(response)
        page = response.page
        self.assertEqual(summary(page), [("email", NOT_AN_ADDRESS)])
        for raw in ("<script", "<img", "<b>Gr", "'alert", "</textarea><"):
            self.assertNotIn(raw, page)

        def value(field):
            found = re.search(rf'id="contact-{field}"[^>]* value="([^"]*)"', page)
            return html.unescape(found.group(1))
        self.assertEqual(value("name"), fields["name"])
        self.assertEqual(value("email"), fields["email"])
        self.assertEqual(value("subject"), fields["subject"])
        # A browser drops the line break after <textarea>; the message's own first line break
        # follows it.
        text = re.search(r'id="contact-message"[^>]*>\r\n(.*?)</textarea>', page, re.S).group(1)
        self.assertEqual(html.unescape(text), fields["message"])


if __name__ == "__main__":
    php_cgi.main()
