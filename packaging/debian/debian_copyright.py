#!/usr/bin/env python3
"""Writes the Debian copyright file of the packages (machine-readable format 1.0) from the
tree's LICENSE: its "Copyright (c) ..." line becomes the Copyright field, the text after it the
licence's text. LICENSE is the MIT licence, whose name there is Expat.

  debian_copyright.py --name NAME LICENSE OUT"""
import argparse
import re
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True, help="Upstream-Name")
    parser.add_argument("license")
    parser.add_argument("out")
    args = parser.parse_args()
    with open(args.license, encoding="utf-8") as file:
        lines = file.read().splitlines()
    holder = next((i for i, line in enumerate(lines) if re.match(r"Copyright\b", line)), None)
    if holder is None or not lines[0].startswith("MIT License"):
        sys.exit(f"{args.license}: not the MIT licence with a Copyright line")
    copyright_text = re.sub(r"^Copyright\s+(\(c\)|©)?\s*", "", lines[holder])
    body = lines[holder + 1:]
    while body and not body[0].strip():
        body.pop(0)
    while body and not body[-1].strip():
        body.pop()
    text = [f" {line}" if line.strip() else " ." for line in body]
    with open(args.out, "w", encoding="utf-8") as file:
        file.write(f"Format: {FORMAT}\nUpstream-Name: {args.name}\n\n"
                   f"Files: *\nCopyright: {copyright_text}\nLicense: Expat\n"
                   + "\n".join(text) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
