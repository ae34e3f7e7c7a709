"""Writes one fuzz seed per case of the URL test data: "<input>\n<base>", or the input alone."""
import json
import os
import sys

cases, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
with open(cases, encoding="utf-8") as f:
    entries = [e for e in json.load(f) if isinstance(e, dict)]
for number, entry in enumerate(entries):
    text = entry["input"] if entry.get("base") is None else entry["input"] + "\n" + entry["base"]
    with open(os.path.join(out, f"case-{number:04}"), "wb") as f:
        f.write(text.encode("utf-8", "surrogatepass"))
