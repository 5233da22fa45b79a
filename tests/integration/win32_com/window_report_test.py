#!/usr/bin/env python3
"""What a window test that fails reports (wine_session.describe_screens): the desktop keeper
lists the windows of every desktop of the prefix, here Wine's notepad on a desktop of the test's
own; the picture of the display is a PNG file of the display's size; and ending the programs
the test started leaves none of them running."""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time

from wine_session import WineSession, describe_screens, start_display

DESKTOP = "dmx-window-report"


def last_report(lines):
    """The lines of the keeper's last report."""
    starts = [i for i, line in enumerate(lines) if "what the desktops hold" in line]
    return lines[starts[-1]:] if starts else []


def program_name(line):
    """The program's name in a line "  PID COMMAND" of the prefix's programs."""
    words = line.split()
    if len(words) < 2:
        return ""
    name = words[1].replace("\\", "/").rsplit("/", 1)[-1].lower()
    return name[:-len(".exe")] if name.endswith(".exe") else name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--prefix", required=True)
    options = parser.parse_args()
    wine = WineSession(options.loader, options.prefix)
    display = start_display()
    failures = []
    report = []
    with tempfile.TemporaryDirectory(prefix="window-report-") as scratch:
        picture = os.path.join(scratch, "display.png")
        try:
            running = subprocess.Popen(
                [options.loader, "explorer", f"/desktop={DESKTOP},1024x768", "notepad"],
                env=dict(wine.environment, DISPLAY=display.name), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                lines = describe_screens(options.prefix, display, picture)
                report = last_report(lines)
                if any('class "Notepad"' in line and " visible" in line for line in report):
                    break
                time.sleep(0.1)
            else:
                failures.append("the keeper's report never showed notepad's window")
            if f'desktop "{DESKTOP}"' not in [line.strip() for line in report]:
                failures.append(f"the keeper's report does not name the desktop {DESKTOP}")
            programs = lines[lines.index("the programs of the prefix:") + 1:]
            if not any(program_name(line) == "notepad" for line in programs):
                failures.append("notepad is not among the prefix's programs")
            try:
                with open(picture, "rb") as png:
                    head = png.read(24)
                size = struct.unpack(">II", head[16:24])
                if not head.startswith(b"\x89PNG") or size != (1024, 768):
                    failures.append(f"the picture is no PNG of 1024 x 768: {head!r}")
            except OSError as error:
                failures.append(f"no picture of the display: {error}")
            left = wine.end_programs()
            running.wait(timeout=30)
            if left:
                failures.append(f"programs left after they were ended: {left}")
        finally:
            display.stop()
    print("\n".join(report))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
