#!/usr/bin/env python3
"""Writes the Public Suffix List's rules as a C++ header: three sorted tables of lowercase ASCII
names (labels beyond ASCII in their Punycode form, as serialised hosts hold them).

usage: make_public_suffix_rules.py LIST.dat OUT.hpp
"""

import sys


def ascii_name(rule):
    labels = []
    for label in rule.split("."):
        if label.isascii():
            labels.append(label.lower())
        else:
            labels.append("xn--" + label.encode("punycode").decode("ascii"))
    return ".".join(labels)


def main(source, target):
    exact, wildcard, exception = set(), set(), set()
    with open(source, encoding="utf-8") as f:
        for line in f:
            rule = line.strip().split(" ")[0] if line.strip() else ""
            if not rule or rule.startswith("//"):
                continue
            if rule.startswith("!"):
                exception.add(ascii_name(rule[1:]))
            elif rule.startswith("*."):
                wildcard.add(ascii_name(rule[2:]))
            else:
                exact.add(ascii_name(rule))

    def table(name, names):
        rows = "\n".join(f'    "{n}",' for n in sorted(names))
        return f"inline constexpr std::string_view {name}[] = {{\n{rows}\n}};\n"

    with open(target, "w", encoding="ascii") as out:
        out.write("// Made by make_public_suffix_rules.py from the Public Suffix List; do not edit.\n")
        out.write("#pragma once\n\n#include <string_view>\n\nnamespace lindra::url::public_suffix_rules {\n\n")
        out.write("// Names that are public suffixes (\"co.uk\").\n" + table("kExact", exact) + "\n")
        out.write("// Names every child of which is a public suffix (\"*.ck\": \"b.ck\").\n" + table("kWildcard", wildcard) + "\n")
        out.write("// Names that are not, though a wildcard says so (\"!www.ck\").\n" + table("kException", exception))
        out.write("\n}  // namespace lindra::url::public_suffix_rules\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
