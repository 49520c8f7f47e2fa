#!/usr/bin/env python3
"""Independent reference of the settings file format, for the tests.

A settings text is a run of lines KEY="value" each ended by CR LF, then the
fingerprint line. A plain file ends with the bare text EMPREINTE= and is
stored as text in the locale's encoding. An enciphered file ends with
EMPREINTE="<SHA-1>" (40 upper-case hex digits of SHA-1 over the Latin-1 text
up to and including EMPREINTE=) and is stored as the upper-case hex of RC4
over the Latin-1 text, the key stream starting afresh for each file.

Commands (pairs are read from stdin as a JSON list of [key, value]):
  write  PATH [--plain | --no-fingerprint] [--key HEX]   write the pairs
  verify PATH [--plain | --no-fingerprint] [--key HEX]   exit 0 when the file
         holds exactly the bytes of the pairs, 1 otherwise (reason on stderr)
  get    PATH KEY [--key HEX]   the value found by text search, as JSON
  dump   PATH [--key HEX]       the pairs of the file and whether its
         fingerprint matches, as JSON
"""

import argparse
import hashlib
import json
import locale
import sys

DEFAULT_KEY = "9B3F50E7C1"
FINGERPRINT = "EMPREINTE="


def rc4(key: bytes, data: bytes) -> bytes:
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def sha1_upper(text: str) -> str:
    return hashlib.sha1(text.encode("latin-1")).hexdigest().upper()


def body(pairs) -> str:
    return "".join('%s="%s"\r\n' % (k, v) for k, v in pairs)


def encipher(text: str, key_hex: str) -> bytes:
    return rc4(bytes.fromhex(key_hex), text.encode("latin-1")).hex().upper().encode("ascii")


def decipher(stored: bytes, key_hex: str) -> str:
    return rc4(bytes.fromhex(key_hex), bytes.fromhex(stored.decode("ascii"))).decode("latin-1")


def file_bytes(pairs, mode: str, key_hex: str) -> bytes:
    text = body(pairs)
    if mode == "plain":
        return (text + FINGERPRINT).encode(locale.getpreferredencoding(False))
    if mode == "crypt":
        text += FINGERPRINT
        text += '"' + sha1_upper(text) + '"'
    return encipher(text, key_hex)


def stored_text(raw: bytes, key_hex: str) -> str:
    if b"EMPREINTE" in raw:
        return raw.decode(locale.getpreferredencoding(False))
    return decipher(raw, key_hex)


def fingerprint_ok(text: str) -> bool:
    at = text.find(FINGERPRINT)
    if at < 0:
        return False
    end = at + len(FINGERPRINT)
    return text[end:] == '"' + sha1_upper(text[:end]) + '"'


def text_search(text: str, key: str):
    p = text.find(key)
    if p < 0:
        return None
    start = p + len(key) + 2
    lf = text.find("\n", p)
    end = len(text) if lf < 0 else lf
    value = text[start:end] if start < end else ""
    return value.replace("\r", "").replace("\n", "")[:-1]


def pairs_of(text: str):
    pairs = []
    for line in text.split("\r\n"):
        if line.startswith(FINGERPRINT) or not line:
            continue
        key, sep, rest = line.partition('="')
        if not sep or not rest.endswith('"'):
            raise ValueError("bad line %r" % line)
        pairs.append([key, rest[:-1]])
    return pairs


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["write", "verify", "get", "dump"])
    parser.add_argument("path")
    # "get" takes one key name or several (one run for a whole file).
    parser.add_argument("name", nargs="*")
    parser.add_argument("--key", default=DEFAULT_KEY)
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--plain", action="store_const", dest="mode", const="plain")
    group.add_argument("--no-fingerprint", action="store_const", dest="mode", const="bare")
    parser.set_defaults(mode="crypt")
    args = parser.parse_args()

    if args.command in ("write", "verify"):
        pairs = json.load(sys.stdin)
        expected = file_bytes(pairs, args.mode, args.key)
        if args.command == "write":
            with open(args.path, "wb") as f:
                f.write(expected)
            return 0
        with open(args.path, "rb") as f:
            actual = f.read()
        if args.mode != "plain":
            if actual != actual.upper() or any(c not in b"0123456789ABCDEF" for c in actual):
                print("not upper-case hex", file=sys.stderr)
                return 1
            text = decipher(actual, args.key)
            if args.mode == "crypt" and not fingerprint_ok(text):
                print("fingerprint mismatch: %r" % text, file=sys.stderr)
                return 1
        if actual != expected:
            shown = actual if args.mode == "plain" else decipher(actual, args.key).encode("unicode_escape")
            print("bytes differ; file holds %r" % shown, file=sys.stderr)
            return 1
        return 0

    with open(args.path, "rb") as f:
        text = stored_text(f.read(), args.key)
    if args.command == "get":
        if len(args.name) == 1:
            print(json.dumps({"value": text_search(text, args.name[0])}))
        else:
            print(json.dumps({"values": [text_search(text, name) for name in args.name]}))
    else:
        print(json.dumps({"pairs": pairs_of(text), "fingerprint": fingerprint_ok(text)}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
