#!/usr/bin/env python3
"""dmxmon's live view in a real terminal (tmux): at 80x24 the header, the channels it says it
shows and the two malformed datagrams are all on the screen; PageDown and a key for the format
change what is shown; at a larger size (a resize while it runs) every channel is shown.

Sends to 127.0.64.1:3333 only: run it in a private network namespace, as every test here."""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ADDRESS = "127.0.64.1"
DEADLINE = 20.0


class Terminal:
    def __init__(self, scratch, command, columns, rows):
        self.tmux = ["tmux", "-S", os.path.join(scratch, "tmux.sock"), "-f", "/dev/null"]
        subprocess.run([*self.tmux, "new-session", "-d", "-x", str(columns), "-y", str(rows),
                        *command], check=True)

    def screen(self):
        return subprocess.run([*self.tmux, "capture-pane", "-p"], check=True, text=True,
                              stdout=subprocess.PIPE).stdout.split("\n")[:-1]

    def wait_for(self, *texts):
        end = time.monotonic() + DEADLINE
        while True:
            lines = self.screen()
            if all(any(text in line for line in lines) for text in texts):
                return lines
            if time.monotonic() > end:
                sys.exit(f"FAIL: {texts} not on the screen within {DEADLINE:.0f} s:\n" +
                         "\n".join(lines))
            time.sleep(0.05)

    def keys(self, *keys):
        subprocess.run([*self.tmux, "send-keys", *keys], check=True)

    def resize(self, columns, rows):
        subprocess.run([*self.tmux, "resize-window", "-x", str(columns), "-y", str(rows)],
                       check=True)

    def close(self):
        subprocess.run([*self.tmux, "kill-server"], stderr=subprocess.DEVNULL)


def expect(condition, what, lines):
    if not condition:
        sys.exit(f"FAIL: {what}:\n" + "\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    options = parser.parse_args()
    if shutil.which("tmux") is None:
        sys.exit("FAIL: tmux is needed (script/bootstrap installs it)")
    scratch = tempfile.mkdtemp(prefix="dmxmon-terminal-")
    terminal = Terminal(scratch, [os.path.join(options.bin, "dmxmon"), "listen", "--address",
                                  ADDRESS], 80, 24)
    try:
        terminal.wait_for("listening on " + ADDRESS)
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        frame = bytes([0x45, 0x53, 0x44, 0x44, 0, 1, 1, 0, 2]) + bytes(
            (channel * 7) % 256 for channel in range(1, 513))
        sender.sendto(frame, (ADDRESS, 3333))
        sender.sendto(b"ESDD", (ADDRESS, 3333))
        sender.sendto(b"ESPP\x01", (ADDRESS, 3333))
        lines = terminal.wait_for("frames 1  malformed 2")
        expect(len(lines) == 24, "not 24 lines", lines)
        expect(lines[0].startswith("dmxmon  listening on " + ADDRESS + ":3333"), "no header", lines)
        expect(lines[1].startswith("latest frame from 127.0.0.1:"), "no sender", lines)
        expect(lines[2].startswith("channels 1-256 of 512, levels decimal"), "not 1-256", lines)
        # Channel 1 is 7, channel 2 is 14: decimal, the row labelled with its first channel.
        expect(lines[3].startswith("  1:   7  14  21"), "channel 1 not in decimal", lines)
        expect(lines[18].startswith("241:"), "no last row 241", lines)
        # The problems' four lines at the bottom, oldest first.
        expect("length 4, expected 521" in lines[20], "first problem", lines)
        expect("length 5, expected 521" in lines[21], "second problem", lines)

        terminal.keys("NPage")
        lines = terminal.wait_for("channels 257-512 of 512")
        expect(lines[0].startswith("dmxmon  listening on"), "header lost after paging", lines)
        expect(lines[3].startswith("257:"), "grid not from 257", lines)
        expect(lines[18].startswith("497:"), "grid not to 512", lines)

        # Channel 257 stays in view in hexadecimal (as far as the end allows) and is again the
        # first channel back in decimal.
        terminal.keys("h")
        lines = terminal.wait_for("channels 145-512 of 512, levels hexadecimal")
        terminal.keys("d")
        lines = terminal.wait_for("channels 257-512 of 512, levels decimal")
        terminal.keys("Home", "h")
        lines = terminal.wait_for("channels 1-384 of 512, levels hexadecimal")
        expect(any(line.startswith("  1: 07 0E 15") for line in lines), "no hexadecimal", lines)

        terminal.keys("p")
        lines = terminal.wait_for("levels percent")
        terminal.resize(132, 50)
        lines = terminal.wait_for("channels 1-512 of 512")
        expect(len(lines) == 50, "not 50 lines after the resize", lines)
        expect(lines[0].startswith("dmxmon  listening on"), "header lost after resize", lines)
        # 7 of 255 is 3 %.
        expect(lines[3].startswith("  1:   3   5   8"), "channel 1 not in percent", lines)
        expect(any(line.startswith("481:") for line in lines), "not every channel", lines)
        expect("length 4," in lines[46] and "length 5," in lines[47],
               "problems not at the bottom", lines)
        print("ok: live view at 80x24 and 132x50")
        return 0
    finally:
        terminal.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
