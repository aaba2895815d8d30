#!/usr/bin/env python3
"""Reads a mail as a mail client shows it: Python's email package with policy=default.

    read_mail.py FILE...    prints a JSON list with one object per file (see read_mail)

The PHP tests import read_mail; the browser tests run this file.
"""

import email
import email.policy
import json
import sys


def read_mail(raw):
    """The mail's headers (names in lower case, values decoded), its reply addresses, its body
    (decoded, line ends made "\\n") and every defect the parser found, as a dict."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [repr(d) for d in message.defects]
    headers = {}
    for name, value in message.items():
        key = name.lower()
        if key in headers:
            defects.append(f"header {name} given twice")
        headers[key] = str(value)
        defects += [f"{name}: {d!r}" for d in getattr(value, "defects", ())]
    reply_to = []
    if message["reply-to"] is not None:
        reply_to = [{"name": a.display_name, "address": a.addr_spec}
                    for a in message["reply-to"].addresses]
    body = message.get_content()
    return {
        "headers": headers,
        "replyTo": reply_to,
        "body": body.replace("\r\n", "\n"),
        "defects": defects,
    }


if __name__ == "__main__":
    mails = []
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            raw = f.read()
        mails.append({"raw": raw.decode("utf-8", "replace"), **read_mail(raw)})
    json.dump(mails, sys.stdout, ensure_ascii=False)
