"""The program's configuration as the packaging scripts see it.

`lindra-packaging-facts` prints the configuration record as JSON; the build saves it with
`facts.py capture FILE -- COMMAND...` (COMMAND may start with an emulator, for cross builds), and
the scripts read it with `load(FILE)`, which also refuses settings these scripts do not build.
"""

import json
import os
import subprocess
import sys
from pathlib import Path


class PackagingError(Exception):
    """A failure a person can act on; the scripts print it and exit non-zero."""


def load(path):
    try:
        facts = json.loads(Path(path).read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        raise PackagingError(f"cannot read the packaging facts {path}: {error}") from None
    if facts.get("unsupportedSettings"):
        raise PackagingError("the configuration sets " + ", ".join(facts["unsupportedSettings"])
                             + ", which the packaging scripts do not build")
    if not facts["enabled"]:
        raise PackagingError("packaging is disabled in the configuration")
    return facts


def wants(facts, kind):
    """Whether the configured package kinds include `kind` ("deb", "msi", "nsis", ...)."""
    kinds = facts["packageKinds"]
    return kinds == "all" or kind in kinds


def icon_path(facts, source_dir, suffix):
    """The one configured icon file whose name ends with `suffix`, as a path in the source tree."""
    found = [name for name in facts["iconFiles"] if name.endswith(suffix)]
    if len(found) != 1:
        raise PackagingError(f"expected one configured icon file ending in {suffix}, found {found}")
    return Path(source_dir) / found[0]


def run_main(main):
    """Runs a script's main, turning a PackagingError into a message and exit status 1."""
    try:
        sys.exit(main(sys.argv[1:]) or 0)
    except PackagingError as error:
        print(f"{Path(sys.argv[0]).name}: error: {error}", file=sys.stderr)
        sys.exit(1)


def capture(args):
    if len(args) < 3 or args[1] != "--":
        raise PackagingError("usage: facts.py capture FILE -- COMMAND [ARGUMENTS...]")
    target, command = Path(args[0]), args[2:]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise PackagingError(f"{' '.join(command)} failed with status {result.returncode}: "
                             + result.stderr.decode(errors="replace").strip())
    # A Windows program run under an emulator writes CRLF line ends.
    text = result.stdout.decode("utf-8").replace("\r\n", "\n")
    try:
        json.loads(text)
    except ValueError as error:
        raise PackagingError(f"{' '.join(command)} printed no JSON: {error}") from None
    temporary = target.with_name(target.name + ".tmp")
    temporary.write_text(text, encoding="utf-8")
    os.replace(temporary, target)


if __name__ == "__main__":
    def main(args):
        if not args or args[0] != "capture":
            raise PackagingError("usage: facts.py capture FILE -- COMMAND [ARGUMENTS...]")
        capture(args[1:])
    run_main(main)
