#!/usr/bin/env python3
"""dmxmon.exe's live view in a Windows console under Wine, read back cell by cell by
dmx_console_probe (which makes the console, starts dmxmon in it, sends it datagrams, types keys
and resizes the console): at 80x24 the header, the grid, the keys and a wrapped problem; a
changed level inverted in the console's colours; PageDown, h, a resize to 132x50; q and Ctrl-C
end it with the summary of Linux.

The console is a window: it gets a virtual display of its own and a Wine desktop there. Sends to
--address and --port: run it in a private network namespace, as every test here. The port is
not the plug-ins' 3333: under Wine a datagram socket bound to one loopback address listens on
every address of the interface, so it would hear the frames that other tests send meanwhile
(and could not bind while another Wine program listens on that port)."""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32_com"))
from wine_session import WineSession, start_display, windows_path  # noqa: E402

KEYS = "PgUp/PgDn/arrows: scroll  d/p/h: levels  q or Ctrl-C: quit"


def parse(report):
    """{name: [lines]}, {name: attribute}, [exit statuses] of the probe's report."""
    screens, attributes, exits, current = {}, {}, [], None
    for line in report.splitlines():
        line = line.rstrip("\r")
        if line.startswith("screen "):
            current = screens.setdefault(line[7:], [])
        elif line.startswith("| ") and current is not None:
            current.append(line[2:])
        elif line == "|" and current is not None:
            current.append("")
        elif line.startswith("attributes "):
            name, _, _, value = line.split()[1:]
            attributes[name] = int(value, 16)
        elif line.startswith("exit "):
            exits.append(line[5:])
    return screens, attributes, exits


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", required=True)
    options = parser.parse_args()
    wine = WineSession(options.loader, options.prefix)
    failures = []

    def expect(condition, what, lines=()):
        if not condition:
            failures.append(what + "\n" + "\n".join(lines))

    with tempfile.TemporaryDirectory(prefix="dmxmon-console-") as scratch:
        errors = os.path.join(scratch, "dmxmon.err")
        display = start_display()
        display_name = display.name
        try:
            result = wine.run("explorer", "/desktop=dmx-console,1024x768", options.probe,
                              windows_path(os.path.join(options.bin, "dmxmon.exe")),
                              options.address, options.port, windows_path(errors),
                              environment={"DISPLAY": display_name}, timeout=240)
        finally:
            display.stop()
        screens, attributes, exits = parse(result.stdout)
        read = {}
        for name in (errors, errors + ".ctrl-c"):
            with open(name, encoding="utf-8", errors="replace") if os.path.exists(name) else \
                    open(os.devnull) as file:
                read[name] = file.read()

    if not all(name in screens for name in ("started", "received", "paged", "hex", "resized")):
        print(result.stdout + result.stderr)
        print(f"FAIL the probe did not report every screen: {sorted(screens)}")
        return 1
    started = screens["started"]
    expect(len(started) == 24, "not 24 lines", started)
    expect(started[0].startswith(f"dmxmon  listening on {options.address}:{options.port}  frames 0"),
           "no header", started)
    expect(started[2] == "channels 1-256 of 512, levels decimal", "not 1-256 at 80x24", started)
    expect(started[19] == KEYS, "no keys above the problems", started)

    received = screens["received"]
    expect(received[0].endswith("frames 1  malformed 1"), "frame not counted", received)
    expect(received[1].startswith("latest frame from 127.0.0.1:"), "no sender", received)
    expect(received[3].startswith("  1:   7  14  21"), "channel 1 not in decimal", received)
    expect(received[18].startswith("241:"), "no last row 241", received)
    problem = received[20] + " " + received[21].strip()
    expect(received[21].startswith("  ") and problem.startswith("malformed from 127.0.0.1:") and
           problem.endswith('length 5, expected 521; tag "ESPP", expected "ESDD"; byte 4 is '
                            "0x01, expected 0x00"), "problem not wrapped whole", received)
    plain = attributes.get("plain", 0)
    expect(attributes.get("changed") == ((plain & 0x0F) << 4 | (plain & 0xF0) >> 4),
           f"a changed level is not inverted: {attributes}")

    paged = screens["paged"]
    expect(paged[2] == "channels 257-512 of 512, levels decimal" and paged[3].startswith("257:"),
           "PageDown did not page", paged)
    hexadecimal = screens["hex"]
    expect(hexadecimal[2] == "channels 145-512 of 512, levels hexadecimal",
           "h did not switch to hexadecimal", hexadecimal)
    resized = screens["resized"]
    expect(len(resized) == 50 and resized[3].startswith("  1: 07 0E 15") and
           any(line.startswith("481:") for line in resized), "not fitted to 132x50", resized)

    expect(exits == ["0", "0"], f"dmxmon did not end with status 0 after q and Ctrl-C: {exits}")
    expect("1 frame, 1 malformed datagram; quit with q" in read[errors], "no summary after q",
           [read[errors]])
    expect("stopped by a signal" in read[errors + ".ctrl-c"], "no summary after Ctrl-C",
           [read[errors + ".ctrl-c"]])
    for failure in failures:
        print("FAIL " + failure)
    print("ok" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
