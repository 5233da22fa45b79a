#!/usr/bin/env python3
"""Each program given answers --version with one line: its name and the version of the whole."""
import argparse
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expect", required=True, help="the version the build was made with")
    parser.add_argument("--loader", help="Wine's loader, for Windows programs")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    wine_run = os.path.join(os.path.dirname(__file__), "..", "..", "..", "cmake", "wine_run")
    failures = []
    for program in args.programs:
        command = [wine_run, args.loader, program] if args.loader else [program]
        run = subprocess.run(command + ["--version"], capture_output=True, text=True, timeout=120)
        name = os.path.splitext(os.path.basename(program))[0]
        lines = run.stdout.splitlines()
        if run.returncode != 0:
            failures.append(f"{name} --version: exit status {run.returncode}: {run.stderr!r}")
        elif len(lines) != 1 or lines[0].split() != [name, args.expect]:
            failures.append(f"{name} --version printed {run.stdout!r}, "
                            f"expected '{name} {args.expect}'")
    for failure in failures:
        print(failure)
    print(f"{len(args.programs)} programs checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
