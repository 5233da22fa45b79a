#!/usr/bin/env python3
"""Both plug-ins registered by Wine's regsvr32 and driven by Wine's cscript (plugins.vbs), with
the network plug-in's frames received here, on the Linux side of loopback. Also: a plug-in
registered by one bitness's regsvr32 is seen by that bitness's hosts only."""

import argparse
import os
import subprocess
import sys

from udp_receiver import Receiver
from wine_session import (WineSession, describe_screens, failure_picture, start_display,
                          windows_path)

FRAME_SIZE = 521
FRAME_HEADER = b"ESDD\x00\x01\x01\x00\x02"
PROGIDS = ["Scenara.clsOutputDriver", "Veltrano.clsOutputDriver"]


def check_frames(datagrams):
    failures = []
    if len(datagrams) != 2:
        return [f"{len(datagrams)} frames received, not 2"]
    for number, (frame, levels) in enumerate(zip(datagrams, [{1: 255}, {1: 255, 2: 128}]), 1):
        if len(frame) != FRAME_SIZE or not frame.startswith(FRAME_HEADER):
            failures.append(f"frame {number} is not a frame: {frame[:12]!r}, {len(frame)} bytes")
            continue
        got = {channel: frame[len(FRAME_HEADER) + channel - 1] for channel in range(1, 513)
               if frame[len(FRAME_HEADER) + channel - 1] != 0}
        if got != levels:
            failures.append(f"frame {number} has levels {got}, not {levels}")
    return failures


def check_both_bitnesses(wine, other, here, dlls, other_bin):
    """Both bitnesses registered, as on a machine with a 32-bit and a 64-bit host: removing the
    other one's registration leaves this one's working (the programmatic identifier and the
    type library are shared by both)."""
    names = [os.path.basename(dll.replace("\\", "/")) for dll in dlls]
    if not other_bin or not all(os.path.exists(os.path.join(other_bin, n)) for n in names):
        print(f"skipped: both bitnesses (no other build in {other_bin})")
        return []
    other_dlls = [windows_path(os.path.join(other_bin, name)) for name in names]
    failures = []
    for dll in other_dlls:
        if other.run("regsvr32", "/s", dll).returncode != 0:
            failures.append(f"the other bitness's regsvr32 {dll} failed")
    for dll in dlls:
        wine.run("regsvr32", "/s", dll)
    for dll in other_dlls:
        other.run("regsvr32", "/s", "/u", dll)
    visible = windows_path(os.path.join(here, "visible.vbs"))
    for progid in PROGIDS:
        seen = wine.run("cscript", "//nologo", visible, progid)
        if seen.returncode != 0:
            failures.append(f"{progid} is gone after the other bitness was unregistered "
                            f"(status {seen.returncode}: {seen.stdout.strip()})")
        if other.run("cscript", "//nologo", visible, progid).returncode != 1:
            failures.append(f"{progid} of the other bitness is left after its unregistration")
    print("ok both bitnesses" if not failures else "both bitnesses failed")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True, help="Wine's loader of the build's bitness")
    parser.add_argument("--other-loader", required=True, help="the loader of the other one")
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--tools", required=True, help="the folder of the test programs")
    parser.add_argument("--receiver", required=True, help="a loopback address for the frames")
    parser.add_argument("--application", required=True, help="the host title for the settings")
    parser.add_argument("--other-bin", help="the other bitness's build, when there is one")
    options = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    wine = WineSession(options.loader, options.prefix)
    other = WineSession(options.other_loader, options.prefix)
    dlls = [windows_path(os.path.join(options.bin, name))
            for name in ("Scenara.out.dll", "Veltrano.out.dll")]
    failures = []

    for dll in dlls:
        if wine.run("regsvr32", "/s", dll).returncode != 0:
            failures.append(f"regsvr32 {dll} failed")
    receiver = Receiver(options.receiver)
    # Each plug-in's Configure shows its dialog on a virtual display of this test's own, in a
    # Wine desktop of its own there (the prefix's default desktop may have been started without
    # a display), and a person (dmx_window_closer, which runs the script host) closes it, as the
    # script host waits inside the call. The desktop's exit status is not the script host's, so
    # the script's report file tells.
    display = start_display()
    wine.environment["DISPLAY"] = display.name
    report = os.path.join(options.bin, "..", f"cscript-report-{os.getpid()}.txt")
    output = ""
    try:
        try:
            status = wine.run("explorer", "/desktop=dmx-cscript,1024x768",
                              windows_path(os.path.join(options.tools, "dmx_window_closer.exe")),
                              "DmxFormWindow", "2", "90", "cscript", "//nologo",
                              windows_path(os.path.join(here, "plugins.vbs")),
                              options.application, options.receiver, windows_path(report),
                              timeout=120).returncode
        except subprocess.TimeoutExpired:
            status = "timed out after 120 s"
        if os.path.exists(report):
            with open(report, encoding="utf-8", errors="replace") as lines:
                output = lines.read()
            os.remove(report)
        print(output, end="")
        lines = [line.rstrip("\r") for line in output.splitlines()]
        # The script host ends silently, with status 0, on an error the script does not handle.
        if not lines or lines[-1] != "done 0":
            failures.append(f"the script did not run to its end without failures (status "
                            f"{status}, last line {lines[-1] if lines else None!r})")
            print("\n".join(describe_screens(options.prefix, display,
                                             failure_picture(options.prefix, "cscript"))))
            wine.end_programs()
    finally:
        receiver.stop()
        del wine.environment["DISPLAY"]
        display.stop()
    failures += check_frames(receiver.datagrams)

    # The other bitness's hosts do not see these registrations.
    for progid in PROGIDS:
        seen = other.run("cscript", "//nologo", windows_path(os.path.join(here, "visible.vbs")),
                         progid)
        if seen.returncode != 1:
            failures.append(f"{progid} is visible to the other bitness's script host "
                            f"(status {seen.returncode}: {seen.stdout.strip()})")

    failures += check_both_bitnesses(wine, other, here, dlls, options.other_bin)

    for dll in dlls:
        wine.run("regsvr32", "/s", "/u", dll)
    for application in (options.application, options.application + " broken"):
        wine.run("reg", "delete", "HKCU\\Software\\VB and VBA Program Settings\\" + application,
                 "/f")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
