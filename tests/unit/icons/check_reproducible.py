#!/usr/bin/env python3
# Runs icons/make-icons into a temporary folder and checks that it writes the committed files
# byte for byte, so the committed icons are exactly what the artwork and script produce.
#
#   check_reproducible.py ICONS_DIR
import pathlib
import subprocess
import sys
import tempfile

FILES = ("32x32.png", "128x128.png", "128x128@2x.png", "icon.ico", "icon.icns")


def main() -> int:
    icons = pathlib.Path(sys.argv[1])
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run([sys.executable, str(icons / "make-icons"), "--out", out],
                             capture_output=True, text=True, check=False)
        if run.returncode != 0:
            print(f"make-icons failed ({run.returncode}): {run.stderr.strip()}", file=sys.stderr)
            return 1
        differing = []
        for name in FILES:
            made = (pathlib.Path(out) / name).read_bytes()
            committed = (icons / name).read_bytes()
            if made != committed:
                differing.append(f"{name} ({len(made)} bytes made, {len(committed)} committed)")
    if differing:
        print("make-icons output differs from the committed files: " + ", ".join(differing),
              file=sys.stderr)
        return 1
    print(f"{len(FILES)} files reproduced byte for byte")
    return 0


if __name__ == "__main__":
    sys.exit(main())
