"""check_marker_once.py PROGRAM: the program as built holds the package-kind marker exactly once,
still carrying the code it was built with, so the packaging step has one place to rewrite."""

import sys

PREFIX = b"tarvo-lindra.pkgkind.v1:"

data = open(sys.argv[1], "rb").read()
count = data.count(PREFIX)
if count != 1:
    sys.exit(f"{sys.argv[1]}: the marker prefix occurs {count} times, not once")
at = data.find(PREFIX)
if data[at:at + 27] != PREFIX + b"UNK":
    sys.exit(f"{sys.argv[1]}: the marker reads {data[at:at + 27]!r}, not the unpackaged code")
print(f"{sys.argv[1]}: one marker, at offset {at:#x}")
