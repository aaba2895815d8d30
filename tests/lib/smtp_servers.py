"""Mail servers on loopback for the tests of sending through a mail server: a certificate
authority of the test's own, Debian's Exim as a private daemon (STARTTLS on one port, TLS from
the first byte on another, AUTH PLAIN and LOGIN against a test password, delivering into a
Maildir), and a scripted server in Python that misbehaves the ways real ones and people in
between do. Every server listens on 127.0.0.1 only, on a port the system hands out, and is
stopped by stop() (or the with statement)."""

import os
import select
import shutil
import socket
import ssl
import subprocess
import threading
import time

OPENSSL = "openssl"


def free_port():
    """A loopback port that nothing listens on at this moment."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _openssl(*args):
    result = subprocess.run([OPENSSL, *args], capture_output=True, timeout=60)
    if result.returncode != 0:
        raise AssertionError(f"openssl {args[0]} failed: {result.stderr.decode()}")


class Certificates:
    """A test CA and certificates it signs, made with openssl in folder: `server` for
    localhost and 127.0.0.1, `other_name` for other.example, and `unknown_ca`, a certificate
    for localhost from a CA nobody trusts. Each is a (certificate, key) pair of paths."""

    def __init__(self, folder):
        if not shutil.which(OPENSSL):
            raise AssertionError("openssl not found; the mail server tests need it")
        self.folder = folder
        self.ca = self._authority("ca", "Brelvanto test CA")
        stranger = self._authority("stranger", "Nobody's CA")
        self.server = self._sign("server", "localhost", "DNS:localhost,IP:127.0.0.1", "ca")
        self.other_name = self._sign("other", "other.example", "DNS:other.example", "ca")
        self.unknown_ca = self._sign("unknown", "localhost", "DNS:localhost,IP:127.0.0.1",
                                     "stranger")
        self.stranger_ca = stranger

    def _path(self, name):
        return os.path.join(self.folder, name)

    def _authority(self, name, subject):
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                 "-keyout", self._path(name + ".key"), "-out", self._path(name + ".pem"),
                 "-subj", "/CN=" + subject)
        return self._path(name + ".pem")

    def _sign(self, name, common_name, names, authority):
        extensions = self._path(name + ".ext")
        with open(extensions, "w") as f:
            f.write(f"subjectAltName={names}\nextendedKeyUsage=serverAuth\n")
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", self._path(name + ".key"),
                 "-out", self._path(name + ".csr"), "-subj", "/CN=" + common_name)
        _openssl("x509", "-req", "-in", self._path(name + ".csr"), "-days", "2",
                 "-CA", self._path(authority + ".pem"), "-CAkey", self._path(authority + ".key"),
                 "-CAcreateserial", "-out", self._path(name + ".pem"), "-extfile", extensions)
        # The servers read the key, Exim possibly as another user.
        os.chmod(self._path(name + ".key"), 0o644)
        return self._path(name + ".pem"), self._path(name + ".key")


EXIM_DAEMON_CONFIG = """\
# A private Exim daemon on loopback: submission with STARTTLS on one port, TLS from the first
# byte on another, a login only inside TLS, and every message delivered into one Maildir.
primary_hostname = brelvanto.test
qualify_domain = brelvanto.test
spool_directory = %(folder)s/spool
log_file_path = %(folder)s/log/%%slog
pid_file_path = %(folder)s/exim.pid
exim_user = %(uid)s
exim_group = %(gid)s
keep_environment =
host_lookup =
rfc1413_hosts =
local_interfaces = <; 127.0.0.1
daemon_smtp_ports = %(starttls)s : %(tls)s
tls_on_connect_ports = %(tls)s
tls_advertise_hosts = *
tls_certificate = %(certificate)s
tls_privatekey = %(key)s
acl_smtp_mail = check_sender
acl_smtp_rcpt = check_recipient

begin acl

check_sender:
  deny message = a login is needed
       !authenticated = *
  accept

check_recipient:
  deny local_parts = refused
  accept

begin routers

everyone:
  driver = accept
  transport = local_maildir

begin transports

local_maildir:
  driver = appendfile
  directory = %(folder)s/Maildir
  maildir_format
  delivery_date_add
  envelope_to_add
  return_path_add
  user = %(delivery_uid)s
  group = %(delivery_gid)s

begin authenticators

plain:
  driver = plaintext
  public_name = PLAIN
  server_prompts = :
  server_condition = ${if and {{eq{$auth2}{%(login)s}}{eq{$auth3}{%(password)s}}}}
  server_set_id = $auth2
  server_advertise_condition = ${if def:tls_in_cipher}

login:
  driver = plaintext
  public_name = LOGIN
  server_prompts = Username:: : Password::
  server_condition = ${if and {{eq{$auth1}{%(login)s}}{eq{$auth2}{%(password)s}}}}
  server_set_id = $auth1
  server_advertise_condition = ${if def:tls_in_cipher}
"""


def _exim_string(text):
    """Text as it stands inside Exim's braces: backslash, braces and $ escaped."""
    return "".join("\\" + c if c in "\\{}$" else c for c in text)


class EximDaemon:
    """Debian's Exim as a daemon of the test's own: `starttls` and `tls` are its two ports,
    `login` and `password` the one login it takes, and delivered() the messages in its
    Maildir. It runs in the foreground (-bdf) as the test's own child, with its spool, logs
    and Maildir in folder; root's deliveries run as nobody, anyone else's as themselves."""

    def __init__(self, folder, certificates, login, password, only_plain=False):
        exim = shutil.which("exim4", path="/usr/sbin:/usr/bin:/sbin:/bin")
        if not exim:
            raise AssertionError("exim4 not found; the delivery tests need exim4-daemon-light "
                                 "(scripts/setup.sh installs it)")
        self.folder = folder
        self.login = login
        self.password = password
        uid, gid = os.getuid(), os.getgid()
        delivery = (65534, 65534) if uid == 0 else (uid, gid)
        for sub in ("spool", "log", "Maildir/tmp", "Maildir/new", "Maildir/cur"):
            os.makedirs(os.path.join(folder, sub))
        if uid == 0:
            for up in (folder, os.path.dirname(folder)):
                os.chmod(up, 0o755)
            for sub in ("Maildir", "Maildir/tmp", "Maildir/new", "Maildir/cur"):
                os.chown(os.path.join(folder, sub), *delivery)
        self.config = os.path.join(folder, "exim.conf")
        certificate, key = certificates.server
        self.process = None
        for attempt in range(5):
            self.starttls, self.tls = free_port(), free_port()
            with open(self.config, "w") as f:
                f.write(EXIM_DAEMON_CONFIG % dict(
                    folder=folder, uid=uid, gid=gid, delivery_uid=delivery[0],
                    delivery_gid=delivery[1], starttls=self.starttls, tls=self.tls,
                    certificate=certificate, key=key, login=_exim_string(login),
                    password=_exim_string(password)))
            self.stderr = open(os.path.join(folder, "log", "stderr"), "ab")
            self.process = subprocess.Popen([exim, "-C", self.config, "-bdf"],
                                            stdout=self.stderr, stderr=self.stderr)
            if self._listening():
                return
            self.stop()
        raise AssertionError("Exim did not start listening:\n" + self.log())

    def _listening(self):
        end = time.monotonic() + 15
        while time.monotonic() < end and self.process.poll() is None:
            try:
                for port in (self.starttls, self.tls):
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return True
            except OSError:
                time.sleep(0.1)
        return False

    def log(self):
        text = ""
        for name in ("mainlog", "rejectlog", "paniclog", "stderr"):
            path = os.path.join(self.folder, "log", name)
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    text += f"--- {name}\n" + f.read()
        return text

    def delivered(self, wait=10):
        """The raw messages in the Maildir, oldest first, waiting up to wait seconds for the
        first; each is removed once read."""
        new = os.path.join(self.folder, "Maildir", "new")
        end = time.monotonic() + wait
        while not os.listdir(new) and time.monotonic() < end:
            time.sleep(0.1)
        messages = []
        for name in sorted(os.listdir(new)):
            with open(os.path.join(new, name), "rb") as f:
                messages.append(f.read())
            os.remove(os.path.join(new, name))
        return messages

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        if not self.stderr.closed:
            self.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class ScriptedServer:
    """A mail server in Python that follows a table row's behaviour, on one loopback port,
    for one connection at a time. It records every byte the client sends, before TLS in
    `clear` and inside it in `secret`, and the commands in `commands`.

    Behaviour keys (all optional):
      greeting      the lines of the greeting (default one "220" line), or None to accept and
                    never answer
      offer         the EHLO lines before TLS after the first (default STARTTLS and AUTH)
      offer_tls     the EHLO lines inside TLS after the first (default AUTH PLAIN LOGIN)
      after_starttls  extra bytes sent in the same write as STARTTLS's 220
      certificate   the (certificate, key) the server shows (default certificates.server)
      implicit      TLS from the first byte
      auth          the reply to AUTH (default "235 2.7.0 Authentication successful")
      auth_echo     the reply to AUTH holds what the client sent, as some servers' errors do
      recipient     the reply to RCPT TO (default "250 2.1.5 Ok")
      multiline     every reply spread over three lines
      reply_lines   the number of lines of the reply to EHLO inside TLS (a flood)
    """

    def __init__(self, certificates, **behaviour):
        self.behaviour = behaviour
        self.certificates = certificates
        self.clear = b""
        self.secret = b""
        self.commands = []
        self.messages = []
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(5)
        self.port = self.listener.getsockname()[1]
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _context(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(*self.behaviour.get("certificate", self.certificates.server))
        return context

    def _serve(self):
        while not self.stopping.is_set():
            ready, _, _ = select.select([self.listener], [], [], 0.1)
            if not ready:
                continue
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            connection.settimeout(30)
            self.current = connection
            try:
                self._converse(connection)
            except (OSError, ssl.SSLError, ValueError):
                pass
            finally:
                # The TLS socket that wraps the connection, when there is one, closes both.
                for each in (self.current, connection):
                    try:
                        each.close()
                    except OSError:
                        pass

    def _reply(self, connection, code, *texts, extra=b""):
        texts = texts or ("Ok",)
        if self.behaviour.get("multiline") and len(texts) == 1:
            texts = (texts[0], "as said", "the end")
        lines = [f"{code}-{t}" for t in texts[:-1]] + [f"{code} {texts[-1]}"]
        connection.sendall(("".join(line + "\r\n" for line in lines)).encode() + extra)

    def _read_line(self, connection, tls):
        line = b""
        while not line.endswith(b"\n"):
            chunk = connection.recv(1)
            if not chunk:
                raise ValueError("closed")
            line += chunk
        if tls:
            self.secret += line
        else:
            self.clear += line
        text = line.decode("utf-8", "replace").rstrip("\r\n")
        self.commands.append(text)
        return text

    def _converse(self, connection):
        b = self.behaviour
        tls = False
        if b.get("implicit"):
            connection = self.current = self._context().wrap_socket(connection, server_side=True)
            tls = True
        greeting = b.get("greeting", ["brelvanto.test ESMTP test server"])
        if greeting is None:
            # Accepts and never answers: holds the connection until the client goes.
            while not self.stopping.is_set():
                ready, _, _ = select.select([connection], [], [], 0.1)
                if ready and not connection.recv(4096):
                    return
            return
        self._reply(connection, 220, *greeting)
        while True:
            command = self._read_line(connection, tls)
            verb = command.split(" ")[0].upper()
            if verb == "EHLO":
                if tls:
                    offer = b.get("offer_tls", ["AUTH PLAIN LOGIN", "8BITMIME"])
                    if "reply_lines" in b:
                        offer = ["line %d" % i for i in range(b["reply_lines"])]
                else:
                    offer = b.get("offer", ["STARTTLS", "AUTH PLAIN LOGIN", "8BITMIME"])
                self._reply(connection, 250, "brelvanto.test", *offer)
            elif verb == "STARTTLS":
                self._reply(connection, 220, "2.0.0 Ready to start TLS",
                            extra=b.get("after_starttls", b""))
                connection = self.current = self._context().wrap_socket(connection,
                                                                         server_side=True)
                tls = True
            elif verb == "AUTH":
                if command.upper() == "AUTH LOGIN":
                    self._reply(connection, 334, "VXNlcm5hbWU6")
                    self._read_line(connection, tls)
                    self._reply(connection, 334, "UGFzc3dvcmQ6")
                    answer = self._read_line(connection, tls)
                else:
                    answer = command
                code, _, text = b.get("auth", "235 2.7.0 Authentication successful").partition(" ")
                if b.get("auth_echo"):
                    text += " (" + answer + ")"
                self._reply(connection, int(code), text)
            elif verb == "MAIL":
                self._reply(connection, 250, "2.1.0 Ok")
            elif verb == "RCPT":
                code, _, text = b.get("recipient", "250 2.1.5 Ok").partition(" ")
                self._reply(connection, int(code), text)
            elif verb == "DATA":
                self._reply(connection, 354, "End data with <CR><LF>.<CR><LF>")
                data = b""
                while not data.endswith(b"\r\n.\r\n") and data != b".\r\n":
                    chunk = connection.recv(65536)
                    if not chunk:
                        raise ValueError("closed")
                    data += chunk
                if tls:
                    self.secret += data
                else:
                    self.clear += data
                self.messages.append(data)
                self._reply(connection, 250, "2.0.0 Ok: queued")
            elif verb == "QUIT":
                self._reply(connection, 221, "2.0.0 Bye")
                return
            else:
                self._reply(connection, 502, "5.5.2 Error: command not recognized")

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=40)
        self.listener.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def main():
    """For tests in other languages: `smtp_servers.py exim FOLDER LOGIN PASSWORD_FILE` makes the
    certificates and starts Exim in FOLDER, prints one JSON line (its two ports, the CA bundle
    and the Maildir's folder of new mail), and stops Exim when standard input closes."""
    import json
    import sys
    if len(sys.argv) != 5 or sys.argv[1] != "exim":
        sys.exit("usage: smtp_servers.py exim FOLDER LOGIN PASSWORD_FILE")
    folder, login = sys.argv[2], sys.argv[3]
    with open(sys.argv[4], encoding="utf-8") as f:
        password = f.readline().rstrip("\r\n")
    certificates = Certificates(folder)
    with EximDaemon(os.path.join(folder, "exim"), certificates, login, password) as exim:
        print(json.dumps({"starttls": exim.starttls, "tls": exim.tls, "ca": certificates.ca,
                          "maildir": os.path.join(exim.folder, "Maildir", "new")}), flush=True)
        sys.stdin.read()


if __name__ == "__main__":
    main()
