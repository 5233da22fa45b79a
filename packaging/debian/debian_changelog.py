#!/usr/bin/env python3
"""Writes the Debian changelog of the packages from CHANGELOG.md: one entry per "## VERSION"
section (newest first, as there), each paragraph or bullet of it one "*" item wrapped to 78
columns, Markdown's backticks dropped. A heading may carry its date, "## 1.0.1 (2026-06-01)";
without one the entry is dated SOURCE_DATE_EPOCH, or now.

  debian_changelog.py --source NAME --maintainer "NAME <ADDRESS>" CHANGELOG.md OUT"""
import argparse
import datetime
import email.utils
import os
import re
import sys
import textwrap

HEADING = re.compile(r"^##\s+(\S+)(?:\s+\((\d{4}-\d{2}-\d{2})\))?\s*$")


def sections(text):
    """(version, date or None, [item text]) for each version heading, in the file's order."""
    found = []
    items = None
    for line in text.splitlines():
        heading = HEADING.match(line)
        if heading:
            items = []
            found.append((heading.group(1), heading.group(2), items))
            continue
        if items is None or line.startswith("#"):
            continue
        stripped = line.strip()
        if not stripped:
            if items and items[-1]:
                items.append("")
            continue
        if stripped.startswith(("- ", "* ")):
            items.append(stripped[2:])
        elif items and items[-1]:
            items[-1] += " " + stripped
        else:
            if items and not items[-1]:
                items.pop()
            items.append(stripped)
    return [(v, d, [i.replace("`", "") for i in its if i]) for v, d, its in found]


def entry_date(date):
    if date:
        moment = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    elif os.environ.get("SOURCE_DATE_EPOCH"):
        moment = datetime.datetime.fromtimestamp(int(os.environ["SOURCE_DATE_EPOCH"]),
                                                 datetime.timezone.utc)
    else:
        moment = datetime.datetime.now(datetime.timezone.utc)
    return email.utils.format_datetime(moment.replace(microsecond=0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--maintainer", required=True)
    parser.add_argument("changes")
    parser.add_argument("out")
    args = parser.parse_args()
    with open(args.changes, encoding="utf-8") as file:
        found = sections(file.read())
    if not found:
        sys.exit(f"{args.changes}: no '## VERSION' heading")
    entries = []
    for version, date, items in found:
        lines = [f"{args.source} ({version}) unstable; urgency=medium", ""]
        for item in items or ["No changes recorded."]:
            lines += textwrap.wrap(item, 78, initial_indent="  * ", subsequent_indent="    ",
                                   break_on_hyphens=False)
        lines += ["", f" -- {args.maintainer}  {entry_date(date)}"]
        entries.append("\n".join(lines) + "\n")
    with open(args.out, "w", encoding="utf-8") as file:
        file.write("\n".join(entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
