#!/usr/bin/env python3
"""Where lindra-url.exe finds icu.dll, under Wine (whose prefixes have none of their own).

    icu_dll_test.py WINE_RUN LINDRA_URL_EXE STAND_IN_DLL WORK_DIR

1. A stand-in icu.dll beside the program, and in the current folder, is never loaded: the
   program keeps to IdnToAscii (only System32's icu.dll counts).
2. The same stand-in in System32 of a prefix of this test's own is loaded and used: lindra-url
   names it, maps a host through it, and a bidi error bit it reports refuses the host.
"""
import json
import os
import shutil
import subprocess
import sys

wine_run, exe, stand_in, work = sys.argv[1:5]
failures = []


def run(program, args, cwd, prefix=None, stdin=""):
    env = dict(os.environ)
    if prefix:
        env["LINDRA_WINE_PREFIX"] = prefix
    done = subprocess.run([wine_run, program] + args, cwd=cwd, env=env, input=stdin.encode(),
                          stdout=subprocess.PIPE, timeout=300, check=False)
    return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: expected {expected!r}, got {actual!r}")


planted = os.path.join(work, "planted")
shutil.rmtree(planted, ignore_errors=True)
os.makedirs(planted)
program = os.path.join(planted, "lindra-url.exe")
shutil.copy(exe, program)
shutil.copy(stand_in, os.path.join(planted, "icu.dll"))
status, out = run(program, ["--idna"], cwd=planted)
check("icu.dll beside the program and in the current folder", (status, out), (0, "IdnToAscii (no icu.dll)\n"))

# A prefix of this test's own, made by a first run, then given the stand-in in System32.
prefix = "wine-prefix-icu-stand-in"
run(exe, ["--idna"], cwd=work, prefix=prefix)
build = os.path.dirname(exe)
while not os.path.exists(os.path.join(build, "CMakeCache.txt")):
    build = os.path.dirname(build)
shutil.copy(stand_in, os.path.join(build, prefix, "drive_c", "windows", "system32", "icu.dll"))
status, out = run(exe, ["--idna"], cwd=work, prefix=prefix)
check("icu.dll in System32", (status, out), (0, "icu.dll (ICU 99.1)\n"))
requests = "".join(json.dumps({"input": u}) + "\n" for u in
                   ["https://B\u00fccher.example/", "https://x\u05d0.com/", "https://\u05e9\u05dc\u05d5\u05dd.com/"])
status, out = run(exe, [], cwd=work, prefix=prefix, stdin=requests)
hosts = [json.loads(line).get("hostname", "failure") for line in out.splitlines()]
check("hosts through System32's icu.dll", (status, hosts),
      (0, ["xn--bcher-kva.example", "failure", "xn--9dbne9b.com"]))

for failure in failures:
    print(failure)
print(f"{3 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
