#!/usr/bin/env python3
"""Writes a header of stub classes for the WebView2 SDK's interfaces, for the adapter's fakes.

For each interface named on the command line, `Stub<Interface>` derives from the SDK's interface
and implements every method of it and of the interfaces it extends (IUnknown aside), each one
reporting itself through `lindra_webview2_unexpected_call("Interface::Method")`. A fake derives
from a stub and overrides what the adapter may call, so an interface that grows in a later SDK
still compiles, and a call the fake did not expect shows up in the test.

usage: webview2_stubs.py WebView2.h OUTPUT INTERFACE...
"""
import re
import sys

DECLARATION = re.compile(r"MIDL_INTERFACE\(\"[0-9a-fA-F-]+\"\)\s*\n\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};",
                         re.S)
COMMENT = re.compile(r"/\*.*?\*/", re.S)
METHOD = re.compile(r"virtual\s+(.*?STDMETHODCALLTYPE\s+(\w+)\s*\(.*?\))\s*=\s*0\s*;", re.S)


def interfaces(header):
    found = {}
    for name, base, body in DECLARATION.findall(header):
        methods = [(" ".join(text.split()), method) for text, method in METHOD.findall(COMMENT.sub("", body))]
        found[name] = (base, methods)
    return found


def main():
    header_path, output_path, *wanted = sys.argv[1:]
    with open(header_path, encoding="utf-8") as header:
        known = interfaces(header.read())
    lines = [
        "// Made by tests/windows/webview2_stubs.py from the SDK's WebView2.h. Test code only.",
        "#pragma once",
        "#include \"base/win32/webview2_sdk.hpp\"",
        "HRESULT lindra_webview2_unexpected_call(const char* method);",
        "#pragma GCC diagnostic push",
        "#pragma GCC diagnostic ignored \"-Wunused-parameter\"",
    ]
    for name in wanted:
        if name not in known:
            sys.exit(f"webview2_stubs.py: WebView2.h declares no interface {name}")
        lines.append(f"class Stub{name} : public {name} {{")
        lines.append(" public:")
        chain = []
        current = name
        while current in known:
            chain.append(current)
            current = known[current][0]
        for interface in reversed(chain):
            for declaration, method in known[interface][1]:
                lines.append(f"  {declaration} override {{ return lindra_webview2_unexpected_call(\"{interface}::{method}\"); }}")
        lines.append("};")
    lines.append("#pragma GCC diagnostic pop")
    with open(output_path, "w", encoding="utf-8") as output:
        output.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
