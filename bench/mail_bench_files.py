#!/usr/bin/env python3
"""Files for bench/bench_mail_script.sh.

  mail_bench_files.py bodies FOLDER
      writes typical.body (a 2 KB post) and cap.body (a 50,000-character message, in
      paragraphs of about 900 characters, as a textarea sends prose) as form-encoded bodies.
  mail_bench_files.py prefill FOLDER COUNT NOW
      fills FOLDER, the hourly counts folder of the generated script, with COUNT other
      visitors who each posted once in the last hour: a file named after the SHA-1 of the
      visitor's address holding the time, and the lock file beside it, in the folder named
      after the first two digits of that SHA-1, as the script leaves them.
"""

import hashlib
import os
import sys
import urllib.parse

WORDS = ("the form went out on time and the reply came back within the hour so we "
         "would like to ask about the order placed last week and whether it can ship").split()


def prose(characters, line):
    """ASCII prose of exactly `characters` characters, CR LF between lines of about `line`."""
    lines, current, i = [], "", 0
    while sum(len(l) + 2 for l in lines) + len(current) < characters:
        current = (current + " " if current else "") + WORDS[i % len(WORDS)]
        i += 1
        if len(current) >= line:
            lines.append(current)
            current = ""
    text = "\r\n".join(lines + [current])[:characters]
    # Never end in the middle of a line break or in white space, which the script keeps anyway.
    while text[-1] in "\r\n ":
        text = text[:-1] + "a"
    return text


def body(message):
    return urllib.parse.urlencode({
        "name": "Ada Lovelace",
        "email": "ada@example.org",
        "subject": "A question about my order",
        "message": message,
        "extra_notes": "",
    }).encode()


def main():
    what, folder = sys.argv[1], sys.argv[2]
    if what == "bodies":
        with open(os.path.join(folder, "typical.body"), "wb") as f:
            f.write(body(prose(1900, 72)))
        with open(os.path.join(folder, "cap.body"), "wb") as f:
            f.write(body(prose(50000, 900)))
    elif what == "prefill":
        count, now = int(sys.argv[3]), int(sys.argv[4])
        os.makedirs(folder, mode=0o700, exist_ok=True)
        os.chmod(folder, 0o700)
        for i in range(count):
            visitor = f"10.{1 + i // 65536}.{(i // 256) % 256}.{i % 256}"
            digest = hashlib.sha1(visitor.encode()).hexdigest()
            shard = os.path.join(folder, digest[:2])
            os.makedirs(shard, mode=0o700, exist_ok=True)
            name = os.path.join(shard, digest)
            with open(name, "w") as f:
                f.write(f"{now - i % 3000}\n")
            open(name + ".lock", "w").close()
    else:
        sys.exit(f"mail_bench_files.py: unknown {what}")


main()
