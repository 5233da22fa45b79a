#!/usr/bin/env python3
"""Runs a GoogleTest program of the Windows build under Wine on a virtual display of its own:
Xvfb, and a Wine desktop window on it (without one, hiding a window waits on a window manager
that is not there). The desktop's exit status is not the program's, so the verdict comes from
the program's XML report. The pictures the program takes go to --screenshots, as the program
writes them (BMP) and as PNG files beside them, for pages that show them."""

import argparse
import os
import subprocess
import sys
import tempfile
import struct
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32_com"))
from wine_session import (describe_screens, end_programs, failure_picture,  # noqa: E402
                          start_display, windows_path, write_png)


def bitmap_to_png(bitmap_path, png_path):
    """A 32-bit uncompressed bitmap as an RGB PNG file."""
    with open(bitmap_path, "rb") as source:
        data = source.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 32 or compression != 0:
        raise ValueError(f"{bitmap_path}: not a 32-bit uncompressed bitmap")
    top_down = height < 0
    height = abs(height)
    rows = []
    for y in range(height):
        row = y if top_down else height - 1 - y
        start = offset + row * width * 4
        line = bytearray()
        for x in range(width):
            blue, green, red = data[start + 4 * x:start + 4 * x + 3]
            line += bytes((red, green, blue))
        rows.append(bytes(line))
    write_png(png_path, width, height, rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("program")
    options = parser.parse_args()
    os.makedirs(options.screenshots, exist_ok=True)

    display = start_display()
    try:
        with tempfile.TemporaryDirectory(prefix="dialogs-") as scratch:
            report = os.path.join(scratch, "report.xml")
            environment = dict(os.environ, DISPLAY=display.name, WINEPREFIX=options.prefix,
                               WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                               WINEDLLOVERRIDES="mscoree,mshtml=",
                               DMX_BIN_DIR=os.path.dirname(os.path.abspath(options.program)),
                               DMX_SCREENSHOT_DIR=windows_path(options.screenshots),
                               DMX_TEST_SESSION=f"{os.getpid()}.dialogs")
            # Output through files: Wine's helper processes would hold a pipe open.
            with tempfile.TemporaryFile() as out:
                try:
                    subprocess.run([options.loader, "explorer", "/desktop=dmx-dialogs,1024x768",
                                    windows_path(options.program), "--gtest_brief=1",
                                    "--gtest_output=xml:" + windows_path(report)],
                                   env=environment, stdout=out, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, timeout=300)
                except subprocess.TimeoutExpired:
                    print("the program did not end within 300 s")
                out.seek(0)
                sys.stdout.write(out.read().decode("utf-8", "replace"))
            if not os.path.exists(report):
                print("no test report: the program did not run to its end")
                print("\n".join(describe_screens(options.prefix, display,
                                                 failure_picture(options.prefix, "dialogs"))))
                end_programs(options.prefix, environment["DMX_TEST_SESSION"])
                return 1
            for name in sorted(os.listdir(options.screenshots)):
                if name.endswith(".bmp"):
                    picture = os.path.join(options.screenshots, name)
                    bitmap_to_png(picture, picture[:-len(".bmp")] + ".png")
            suites = ElementTree.parse(report).getroot()
            tests = int(suites.get("tests", "0"))
            failures = int(suites.get("failures", "0")) + int(suites.get("errors", "0"))
            print(f"{tests - failures} passed, {failures} failed")
            return 0 if tests > 0 and failures == 0 else 1
    finally:
        display.stop()


if __name__ == "__main__":
    sys.exit(main())
