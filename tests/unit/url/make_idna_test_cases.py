#!/usr/bin/env python3
"""Writes tests/fixtures/url/idna_test_v2.json: the cases of Unicode's IdnaTestV2.txt that apply
to the URL parser's domain-to-ASCII, in toascii.json's form ({"input", "output"}, output null for
a failure), for url_conformance_test.cpp.

    make_idna_test_cases.py IdnaTestV2.txt IdnaMappingTable.txt > tests/fixtures/url/idna_test_v2.json

Debian 12 ships IdnaTestV2.txt of Unicode 13.0 in librust-idna-dev
(/usr/share/cargo/registry/idna-0.3.0/tests/) and IdnaMappingTable.txt of Unicode 15.0 in
unicode-idna (/usr/share/unicode/idna/). A case applies when:
- its source has a non-ASCII code point (an ASCII domain is only lower-cased by the URL parser);
- its source has no ASCII that the URL parser reads before the host parser does (delimiters,
  '%', controls, spaces);
- every code point in it is older than Unicode 13.0: the file (of November 2019) calls some
  that 13.0 assigned unassigned, so errors, and ICU 72 knows them all;
- it does not turn on the STD3 rules: the file tests with UseSTD3ASCIIRules on (it reports
  their findings as P1/V6), the URL parser runs with them off, so a failing case whose source
  holds a disallowed_STD3_* code point is left out.
Status codes of checks the URL parser leaves out are dropped: CheckHyphens (V2, V3),
VerifyDnsLength (P4, A4_1, A4_2) and the empty-label codes (X4_2). Since Unicode 15.1 a label
that still starts with "xn--" after processing is an error with CheckHyphens off too; the 13.0
file reports it only as V2, so such a case is made a failure. What is left decides: any error
makes the output null; so does a result that the URL parser refuses after UTS 46: an empty one,
one with a forbidden domain code point, or one whose last label is a number but that is no IPv4
address (a case that is an IPv4 address is left out).
"""
import json
import re
import sys

IGNORED = {"V2", "V3", "P4", "A4_1", "A4_2", "X4_2"}
URL_DELIMITERS = set('/\\?#@:%[]<>^|"\' ')
FORBIDDEN_DOMAIN = set('\0\t\n\r #/:<>?@[\\]^|%\x7f') | {chr(c) for c in range(0x20)}


def unescape(text):
    text = re.sub(r"\\x\{([0-9A-Fa-f]+)\}", lambda m: chr(int(m.group(1), 16)), text)
    return re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), text)


def statuses(text):
    text = text.strip()
    if not text:
        return None
    return {s.strip() for s in text.strip("[]").split(",") if s.strip()}


IPV4_NUMBER = re.compile(r"(0[xX][0-9A-Fa-f]*|[0-9]+)")


def ends_in_number(domain):
    """The URL parser's 'ends in a number': such a host is read as an IPv4 address."""
    labels = domain.split(".")
    if len(labels) > 1 and labels[-1] == "":
        labels.pop()
    return IPV4_NUMBER.fullmatch(labels[-1]) is not None, all(IPV4_NUMBER.fullmatch(x) for x in labels)


def read_mapping_table(path):
    std3 = set()
    newer = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            data, _, comment = line.partition("#")
            fields = [x.strip() for x in data.split(";")]
            if len(fields) < 2 or not fields[0]:
                continue
            first, _, last = fields[0].partition("..")
            span = range(int(first, 16), int(last or first, 16) + 1)
            if fields[1].startswith("disallowed_STD3"):
                std3.update(span)
            age = comment.strip().split(" ", 1)[0]
            if re.fullmatch(r"\d+\.\d+", age) and tuple(map(int, age.split("."))) >= (13, 0):
                newer.update(span)
    return std3, newer


def main(test_path, table_path):
    std3, newer = read_mapping_table(table_path)
    cases = [
        "Derived by tests/unit/url/make_idna_test_cases.py from IdnaTestV2.txt (Unicode 13.0), "
        "Copyright Unicode, Inc., under the Unicode License (https://www.unicode.org/license.txt).",
    ]
    seen = set()
    with open(test_path, encoding="utf-8") as f:
        for line in f:
            data = line.split("#", 1)[0]
            if not data.strip():
                continue
            cols = [c.strip() for c in data.split(";")]
            source = unescape(cols[0])
            to_unicode = unescape(cols[1]) or source
            unicode_status = statuses(cols[2]) or set()
            ascii_n = unescape(cols[3]) or to_unicode
            ascii_status = statuses(cols[4])
            if ascii_status is None:
                ascii_status = unicode_status
            if source in seen or all(ord(c) < 0x80 for c in source):
                continue
            if any(c in URL_DELIMITERS or ord(c) < 0x21 or ord(c) == 0x7F for c in source):
                continue
            if any(ord(c) in newer for c in source):
                continue
            errors = ascii_status - IGNORED
            if any(label.lower().startswith("xn--") and any(ord(c) >= 0x80 for c in label)
                   for label in to_unicode.split(".")):
                errors.add("V4")
            if errors and any(ord(c) in std3 for c in source):
                continue
            output = None
            if not errors and ascii_n and not any(c in FORBIDDEN_DOMAIN for c in ascii_n):
                number, ipv4 = ends_in_number(ascii_n)
                if ipv4:
                    continue
                if not number:
                    output = ascii_n
            seen.add(source)
            cases.append({"input": source, "output": output})
    json.dump(cases, sys.stdout, ensure_ascii=True, indent=1)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
