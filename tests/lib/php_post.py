"""One way for every PHP harness to post a form to a script through php-cgi, and one answer:
the page, what PHP reported and the mails sent, each read back as a mail client reads it.

    site = Site(script)                 # a folder for its mails, PHP's log and temporary files
    response = site.post(fields)        # Response: status, headers, page, log, mails
    response = post(script, fields)     # the same through a fresh Site

A Site keeps its mails and log over its posts; each Response holds only what its own post
added. Scripts in one folder share PHP's temporary folder beside them (sys_temp_dir), so a
script's hourly counts last from one post to the next, and never land in the system's /tmp.
"""

import email.header
import os
import re
import tempfile
import urllib.parse

import php_cgi
from php_cgi import php_settings
from read_mail import read_mail


class Mail:
    """One message as mail() handed it to sendmail: the raw header lines, the arguments
    sendmail got, and the message as a mail client reads it (read_mail)."""

    def __init__(self, path):
        with open(path[:-len(".eml")] + ".args", encoding="utf-8") as f:
            self.args = [line for line in f.read().split("\n") if line]
        with open(path, "rb") as f:
            self.raw = f.read()
        head, blank, _ = self.raw.partition(b"\r\n\r\n")
        if not blank:
            raise AssertionError(f"no blank line ends the headers: {self.raw!r}")
        # A lone CR or LF counts as a line break too: mail servers take it as one. A line that
        # starts with white space continues the header before it.
        self.header_lines = []
        for line in re.split(r"\r\n|\r|\n", head.decode("utf-8")):
            if line[:1] in (" ", "\t") and self.header_lines:
                self.header_lines[-1] += "\r\n" + line
            else:
                self.header_lines.append(line)
        self.read = read_mail(self.raw)
        # To holds the operator's address as given, and some tests give odd ones on purpose;
        # everything else the script writes must read without a fault.
        defects = [d for d in self.read["defects"] if not d.startswith("To: ")]
        if defects:
            raise AssertionError(f"defects {defects} in {self.raw!r}")

    def header_names(self):
        return [line.partition(":")[0] for line in self.header_lines]

    def header(self, name):
        """The raw value of the one header called name, folding kept."""
        values = [l[len(name) + 2:] for l in self.header_lines if l.startswith(name + ": ")]
        if len(values) != 1:
            raise AssertionError(f"{len(values)} {name} headers in {self.header_lines}")
        return values[0]

    def to(self):
        return self.read["headers"]["to"]

    def subject(self):
        return self.read["headers"]["subject"]

    def body(self):
        return self.read["body"]

    def reply_to(self):
        """The reply addresses a client offers, as (display name, address) pairs."""
        pairs = [(a["name"], a["address"]) for a in self.read["replyTo"]]
        if len(pairs) == 1 and "=?" in self.header("Reply-To"):
            # policy=default keeps a blank between two adjacent encoded-words of a display
            # name, where RFC 2047 (6.2) says to drop it, as mail clients do, and makes a tab
            # a blank. A long name is split over several words, so read it as RFC 2047 says,
            # and require the same name but for white space from policy=default.
            raw = re.sub(r"\r\n[ \t]", " ", self.header("Reply-To"))
            phrase = raw[:raw.rindex("<")]
            name = str(email.header.make_header(email.header.decode_header(phrase))).strip()
            if re.sub(r"\s", "", name) != re.sub(r"\s", "", pairs[0][0]):
                raise AssertionError(f"{name!r} by RFC 2047, {pairs[0][0]!r} by policy=default")
            pairs = [(name, pairs[0][1])]
        return pairs


class Response(php_cgi.Page):
    """The answer to one post, with what PHP reported (standard error and the log) while it
    ran and the mails it sent, in the order they came."""

    def __init__(self, cgi_output, log, mails):
        super().__init__(cgi_output)
        self.log = log
        self.mails = mails


class Site:
    """The script as a web server runs it: a folder for the captured mails ("mails"), PHP's log
    ("php-errors.log") and PHP's temporary folder (temp). display_errors shows PHP's reports
    on the page too, as a careless site would."""

    def __init__(self, script, folder=None, temp=None, display_errors=True):
        self.script = script
        here = os.path.dirname(script)
        self.folder = folder or tempfile.mkdtemp(prefix="site-", dir=here)
        self.mails = os.path.join(self.folder, "mails")
        self.log = os.path.join(self.folder, "php-errors.log")
        self.temp = temp or os.path.join(here, "php-temp")
        self.display_errors = display_errors
        os.makedirs(self.mails, exist_ok=True)
        os.makedirs(self.temp, exist_ok=True)

    def settings(self, temp=None, sendmail_fails=False, ini=()):
        """PHP's settings for a run of the script: php_cgi.php_settings, the temporary folder
        (temp, or the site's), and ini's further NAME=VALUE settings."""
        settings = [*php_settings(self.log, self.mails, self.display_errors, sendmail_fails),
                    "-d", "sys_temp_dir=" + (temp or self.temp)]
        for setting in ini:
            settings += ["-d", setting]
        return settings

    def mail_files(self):
        return sorted(n for n in os.listdir(self.mails) if n.endswith(".eml"))

    def mail_count(self):
        return len(self.mail_files())

    def read_log(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log, encoding="utf-8") as f:
            return f.read()

    def post(self, fields=None, *, body=None, method="POST", headers=None, remote="127.0.0.1",
             host="localhost", temp=None, sendmail_fails=False, ini=(), **cgi):
        """Sends the fields to the script as a browser does, through php-cgi: Host is host
        (None sends none), headers further request headers by name ("Origin" becomes
        HTTP_ORIGIN), remote the visitor's address. body gives the raw request body instead of
        the fields (a bot's); sendmail_fails makes sendmail fail; temp and ini as settings();
        cgi goes to php_cgi.request (content_type, environ, wrapper, check)."""
        if body is None:
            body = urllib.parse.urlencode(list((fields or {}).items()), encoding="utf-8").encode()
        mails_before = set(self.mail_files())
        log_before = self.read_log()
        output, reports = php_cgi.request(self.script, self.settings(temp, sendmail_fails, ini),
                                          body, method, remote, host, headers, **cgi)
        log = reports + self.read_log()[len(log_before):]
        mails = [Mail(os.path.join(self.mails, name))
                 for name in self.mail_files() if name not in mails_before]
        return Response(output, log, mails)


def post(script, fields=None, **options):
    """One post to the script through a fresh Site (Site.post takes the options)."""
    return Site(script).post(fields, **options)
