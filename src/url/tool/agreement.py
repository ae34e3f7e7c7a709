#!/usr/bin/env python3
"""How far lindra-url agrees with the URL Standard's test files and with a reference parser.

    agreement.py fixtures LINDRA_URL FIXTURE_DIR
        urltestdata.json, toascii.json and idna_test_v2.json (the last two run as
        "https://" + input + "/x") through lindra-url: cases passed of cases, and each failure,
        marked "other host" where lindra-url's host differs from the expected one.
    agreement.py sweep LINDRA_URL [--sample N] [--seed S] [--node NODE] [--min-agreement PCT]
        one-symbol hosts "x" + code point + ".com", for a fixed random sample of N code points
        assigned in Python's Unicode data (every one with --sample 0), through lindra-url and
        through node's URL parser (reference_url.js). A case counts as agreement when both give
        the same host or both refuse it, or when node departs from UTS 46 itself
        (reference_departure). Exits 1 below --min-agreement.

LINDRA_URL may be a command line ("wine-run lindra-url.exe" style), split on spaces.
"""
import argparse
import json
import os
import random
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))



def reference_departure(cp, ours, node):
    """Why node's answer for "x" + cp + ".com" breaks UTS 46 as Unicode's conformance data
    (IdnaTestV2) has it, or None.

    A label that holds (once mapped) a right-to-left code point (bidi class R, AL or AN) must start with one
    (bidi rule 1, with CheckBidi on as the URL Standard asks); "x" is left-to-right, so the host
    is an error: IdnaTestV2 has "\u00E0\u05D0" [B5, B6] and "0\u00E0.\u05D0" [B1]
    (tests/fixtures/url/idna_test_v2.json, failures there). Node 20's parser accepts such hosts.
    """
    # UTS 46 maps compatibility characters much as NFKC with case folding does (U+2135 ALEF
    # SYMBOL, itself left-to-right, becomes U+05D0 HEBREW LETTER ALEF); the rule is checked after.
    mapped = unicodedata.normalize("NFKC", chr(cp).casefold())
    if ours is None and node is not None and any(unicodedata.bidirectional(c) in ("R", "AL", "AN") for c in mapped):
        return "right-to-left code point after 'x': the bidi rule refuses the label"
    return None


def run_driver(command, requests):
    text = "".join(json.dumps(r) + "\n" for r in requests)
    done = subprocess.run(command, input=text.encode(), stdout=subprocess.PIPE, check=False, timeout=600)
    lines = done.stdout.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
    if len(lines) != len(requests):
        sys.exit(f"{' '.join(command)}: {len(lines)} answers to {len(requests)} requests")
    return [json.loads(line) for line in lines]


def idna_library(command):
    done = subprocess.run(command + ["--idna"], stdout=subprocess.PIPE, check=True, timeout=600)
    return done.stdout.decode().strip()


def fixtures(args):
    command = args.lindra_url.split()
    print(f"lindra-url with {idna_library(command)}")
    total_passed = 0
    total = 0
    for name in ("urltestdata.json", "toascii.json", "idna_test_v2.json"):
        with open(os.path.join(args.testdata, name), encoding="utf-8") as f:
            cases = [c for c in json.load(f) if isinstance(c, dict)]
        host_only = name != "urltestdata.json"
        if host_only:
            requests = [{"input": "https://" + c["input"] + "/x"} for c in cases]
        else:
            requests = [{"input": c["input"], "base": c.get("base")} for c in cases]
        answers = run_driver(command, requests)
        passed = 0
        for case, answer in zip(cases, answers):
            if host_only:
                expected = case["output"]
                ok = answer.get("failure") is True if expected is None else answer.get("host") == expected
            elif case.get("failure"):
                ok = answer.get("failure") is True
            else:
                ok = all(answer.get(k) == case[k] for k in ("href", "protocol", "username", "password", "host",
                                                             "hostname", "port", "pathname", "search", "hash"))
                ok = ok and ("origin" not in case or answer.get("origin") == case["origin"])
            passed += ok
            if not ok:
                expected = case["output"] if host_only else case.get("host")
                other = expected is not None and answer.get("host") not in (None, expected)
                print(f"  {name}: {json.dumps(case['input'])} -> {json.dumps(answer.get('host', answer))}"
                      f"{' (other host)' if other else ''}")
        print(f"{name}: {passed} of {len(cases)} passed")
        total_passed += passed
        total += len(cases)
    return 0 if total_passed == total else 1


def sample_code_points(size, seed):
    assigned = [cp for cp in range(0x80, 0x110000)
                if not 0xD800 <= cp <= 0xDFFF and unicodedata.category(chr(cp)) not in ("Cn", "Cs")]
    if size == 0 or size >= len(assigned):
        return assigned
    return sorted(random.Random(seed).sample(assigned, size))


def host_of(answer):
    return None if answer.get("failure") else answer.get("hostname")


def sweep(args):
    code_points = sample_code_points(args.sample, args.seed)
    print(f"lindra-url with {idna_library(args.lindra_url.split())}")
    requests = [{"input": "https://x" + chr(cp) + ".com/"} for cp in code_points]
    ours = run_driver(args.lindra_url.split(), requests)
    reference = run_driver([args.node, os.path.join(HERE, "reference_url.js")], requests)
    agree = 0
    departures = 0
    differences = []
    for cp, a, b in zip(code_points, ours, reference):
        if host_of(a) == host_of(b):
            agree += 1
        elif (why := reference_departure(cp, host_of(a), host_of(b))) is not None:
            departures += 1
            if args.verbose:
                print(f"  U+{cp:04X} {unicodedata.name(chr(cp), '?')}: node {host_of(b)}, ours failure: {why}")
        else:
            differences.append((cp, host_of(a), host_of(b)))
    for cp, a, b in differences:
        name = unicodedata.name(chr(cp), "?")
        print(f"  U+{cp:04X} {name}: ours {a or 'failure'}, node {b or 'failure'}")
    counted = agree + departures
    share = 100.0 * counted / len(code_points)
    print(f"one-symbol hosts: {len(code_points)}, same answer {agree}, node's departures from UTS 46 "
          f"{departures}, differences {len(differences)}: agreement {share:.3f}%")
    return 0 if share >= args.min_agreement else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="mode", required=True)
    f = sub.add_parser("fixtures")
    f.add_argument("lindra_url")
    f.add_argument("testdata")
    s = sub.add_parser("sweep")
    s.add_argument("lindra_url")
    s.add_argument("--sample", type=int, default=6000)
    s.add_argument("--seed", type=int, default=46)
    s.add_argument("--node", default="node")
    s.add_argument("--min-agreement", type=float, default=0.0)
    s.add_argument("--verbose", action="store_true", help="list node's departures too")
    args = parser.parse_args()
    return fixtures(args) if args.mode == "fixtures" else sweep(args)


if __name__ == "__main__":
    sys.exit(main())
