#!/usr/bin/env python3
"""The network plug-in's dialog under Wine, shown by dmxhost.exe and answered through its window
(@dialog): while it is open, the plug-in still answers a poll; closing it with a new address
reopens the socket (a new sending port) and sends the next frame to the new receiver, here on the
Linux side of loopback; Term saves the address in the registry."""

import argparse
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32_com"))
from wine_session import (WineSession, describe_screens, failure_picture,  # noqa: E402
                          start_display, windows_path)

APPLICATION = "Dialog Host"
SETTINGS = "HKCU\\Software\\VB and VBA Program Settings\\" + APPLICATION
SECTION = SETTINGS + "\\Plugins\\Scenara.out"
FRAME_SIZE = 521
HEADER_SIZE = 9


def receiver(address):
    endpoint = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    endpoint.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    endpoint.bind((address, 3333))
    endpoint.settimeout(30)
    return endpoint


def level(frame, channel):
    return frame[HEADER_SIZE + channel - 1]


def wait_for(path, text, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        with open(path, encoding="utf-8", errors="replace") as out:
            if text in out.read():
                return True
        time.sleep(0.02)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--old", required=True, help="the receiver's loopback address before")
    parser.add_argument("--new", required=True, help="and the one the dialog sets")
    options = parser.parse_args()
    wine = WineSession(options.loader, options.prefix)
    host = os.path.join(options.bin, "dmxhost.exe")
    plugin = windows_path(os.path.join(options.bin, "Scenara.out.dll"))
    failures = []

    display = start_display()
    old, new = receiver(options.old), receiver(options.new)
    scratch = tempfile.mkdtemp(prefix="network-dialog-")
    try:
        if wine.run(host, "register", plugin).returncode != 0:
            return print("FAIL dmxhost.exe register failed") or 1
        wine.run("reg", "add", SECTION, "/v", "RemoteHost", "/d", options.old, "/f")
        script = os.path.join(scratch, "dialog.script")
        with open(script, "w", encoding="utf-8") as out:
            out.write(f'Init "{APPLICATION}" "Scenara.out"\n'
                      "Enable\n"
                      "SetChannel 1 10\n"
                      f'@dialog hold 5000 txtIP="{options.new}" close\n'
                      "Configure\n"
                      "SetChannel 2 20\n"
                      "Disable\n"
                      "Term\n")
        transcript = os.path.join(scratch, "transcript.txt")
        environment = dict(wine.environment, DISPLAY=display.name)
        with open(transcript, "wb") as out:
            running = subprocess.Popen(
                [options.loader, "explorer", "/desktop=dmx-network-dialog,1024x768",
                 windows_path(host), "run", "Scenara.clsOutputDriver", windows_path(script)],
                env=environment, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            try:
                first, (_, first_port) = old.recvfrom(2048)
                if len(first) != FRAME_SIZE or level(first, 1) != 10:
                    failures.append(f"the first frame is not channel 1 at 10: {first[:12]!r}")
                # A poll while the dialog is open, to the port the frames come from.
                if not wait_for(transcript, 'Dialog "Konfiguration" shown', 30):
                    failures.append("the dialog was not shown")
                old.sendto(b"ESPP\x01", ("127.0.0.1", first_port))
                answer = old.recv(2048)
                if not answer.startswith(b"ESPR"):
                    failures.append(f"the poll while the dialog is open got {answer[:8]!r}")
                if not failures and open(transcript, encoding="utf-8").read().count("closed"):
                    failures.append("the dialog had closed before the poll was answered")
                second, (_, second_port) = new.recvfrom(2048)
                if len(second) != FRAME_SIZE or level(second, 2) != 20:
                    failures.append(f"the frame after the dialog is not channel 2 at 20")
                if second_port == first_port:
                    failures.append("the socket was not reopened: the same sending port")
                running.wait(timeout=60)
            except (socket.timeout, subprocess.TimeoutExpired) as error:
                failures.append(f"timed out: {error}")
        with open(transcript, encoding="utf-8", errors="replace") as out:
            lines = [line.rstrip("\r\n") for line in out]
        print("\n".join(lines))
        for wanted in ('Dialog "Konfiguration" shown', 'Dialog "Konfiguration" closed',
                       "Configure -> False", "Term -> False"):
            if wanted not in lines:
                failures.append(f"dmxhost.exe did not print {wanted!r}")
        if failures:
            print("\n".join(describe_screens(options.prefix, display,
                                             failure_picture(options.prefix, "network-dialog"))))
            running.kill()
            running.wait()
            wine.end_programs()
        saved = wine.run("reg", "query", SECTION, "/v", "RemoteHost").stdout
        if options.new not in saved:
            failures.append(f"Term did not save RemoteHost {options.new}: {saved.strip()!r}")
    finally:
        old.close()
        new.close()
        wine.run(host, "unregister", plugin)
        wine.run("reg", "delete", SETTINGS, "/f")
        display.stop()
    for failure in failures:
        print("FAIL " + failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
