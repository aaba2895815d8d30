"""What the PHP harnesses under tests/php share: the tools they are given, running one of them,
building a script with brelvanto-build, PHP's settings for a test, and one request to a script
through the real php-cgi, as a web server makes it."""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest

CAPTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "capture_sendmail.sh")
TIMEOUT = 20  # seconds any one run of a tool may take
TOOLS = argparse.Namespace()  # build_tool, php and php_cgi, set by main()


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=TIMEOUT, **kwargs)


def build(folder, args, name="contact.php"):
    """Writes a script with brelvanto-build; gives its path and the snippet's text."""
    path = os.path.join(folder, name)
    result = run([TOOLS.build_tool, *[a.encode() for a in args], path.encode()])
    if result.returncode != 0:
        raise AssertionError(f"brelvanto-build {args} failed: {result.stderr.decode()}")
    return path, result.stdout.decode()


def php_settings(log, mails, display_errors, sendmail_fails=False):
    """PHP's command-line settings: no php.ini, so only these count; every warning, notice and
    deprecation goes into the file log, and onto the page too with display_errors; sendmail is
    capture_sendmail.sh, which keeps each mail in the folder mails (or fails, keeping it)."""
    sendmail = shlex.join(["/bin/sh", CAPTURE, *(["--fail"] if sendmail_fails else []), mails])
    return ["-n", "-d", "error_reporting=-1", "-d", f"display_errors={int(display_errors)}",
            "-d", "log_errors=1", "-d", "error_log=" + log,
            "-d", "date.timezone=UTC", "-d", "sendmail_path=" + sendmail]


class Page:
    """What php-cgi answered: the status, the header lines and the page."""

    def __init__(self, cgi_output):
        head, _, self.page = cgi_output.partition("\r\n\r\n")
        self.headers = head.split("\r\n")
        self.status = 200
        for line in self.headers:
            if line.startswith("Status: "):
                self.status = int(line.split()[1])

    def title(self):
        found = re.findall(r"<title>(.*)</title>", self.page)
        if len(found) != 1:
            raise AssertionError(f"page has {len(found)} titles:\n{self.page}")
        return found[0]


def request(script, settings, body=b"", method="POST", remote="127.0.0.1", host=None,
            headers=None, content_type="application/x-www-form-urlencoded", environ=None,
            wrapper=(), check=True):
    """Runs the script once through php-cgi with the settings; a POST carries body as a form's
    fields, or as content_type says. headers are request headers by name ("Origin" becomes
    HTTP_ORIGIN), environ further server variables (HTTPS); remote None leaves REMOTE_ADDR
    unset, as on a command line. wrapper is a command php-cgi runs under (unshare, strace).
    Gives what php-cgi wrote to standard output and to standard error, as text; with check,
    a php-cgi that does not exit 0 fails the test."""
    env = {
        "PATH": "/usr/bin:/bin",
        "GATEWAY_INTERFACE": "CGI/1.1",
        "SERVER_PROTOCOL": "HTTP/1.1",
        "SERVER_NAME": "localhost",
        "REDIRECT_STATUS": "200",
        "REQUEST_METHOD": method,
        "SCRIPT_FILENAME": script,
        "SCRIPT_NAME": "/" + os.path.basename(script),
        "REQUEST_URI": "/" + os.path.basename(script),
    }
    if remote is not None:
        env["REMOTE_ADDR"] = remote
    if method == "POST":
        if content_type is not None:
            env["CONTENT_TYPE"] = content_type
        env["CONTENT_LENGTH"] = str(len(body))
    else:
        body = b""
    if host is not None:
        env["HTTP_HOST"] = host
    for name, value in (headers or {}).items():
        env["HTTP_" + name.upper().replace("-", "_")] = value
    env.update(environ or {})
    result = run([*wrapper, TOOLS.php_cgi, *settings], input=body, env=env)
    if check and result.returncode != 0:
        raise AssertionError(f"php-cgi exited {result.returncode}: {result.stderr.decode()}")
    return result.stdout.decode("utf-8"), result.stderr.decode()


def main():
    """Takes --build-tool, --php and --php-cgi into TOOLS and runs the harness's tests with the
    remaining arguments; a tool that is missing fails the run."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-tool", required=True)
    parser.add_argument("--php", required=True)
    parser.add_argument("--php-cgi", required=True)
    known, rest = parser.parse_known_args()
    vars(TOOLS).update(vars(known))
    for tool in (TOOLS.build_tool, TOOLS.php, TOOLS.php_cgi):
        if not shutil.which(tool):
            sys.exit(f"{tool}: not found; PHP tests need php-cli and php-cgi installed")
    unittest.main(module="__main__", argv=[sys.argv[0], *rest])
