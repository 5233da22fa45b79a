#!/usr/bin/env python3
"""dmxmon's live view in a real terminal (tmux): at 80x24 the header, the channels it says it
shows, the keys and the malformed datagrams (a long one wrapped at blanks) are all on the
screen; PageDown and a key for the format change what is shown; at a larger size (a resize
while it runs) every channel is shown; q ends it, with the summary and the last view left on
the screen.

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
        # What the program left on the screen stays there after it ends.
        subprocess.run([*self.tmux, "set-option", "remain-on-exit", "on"], check=True)

    def screen(self, history=False):
        return subprocess.run([*self.tmux, "capture-pane", "-p", *(["-S", "-"] if history else [])],
                              check=True, text=True,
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

    def ended(self):
        return subprocess.run([*self.tmux, "display-message", "-p", "#{pane_dead}"], check=True,
                              text=True, stdout=subprocess.PIPE).stdout.strip() == "1"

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
    # Standard error on the screen too, as a person at a terminal has it.
    terminal = Terminal(scratch, ["sh", "-c", 'exec "$0" listen --address "$1" 2>&1',
                                  os.path.join(options.bin, "dmxmon"), ADDRESS], 80, 24)
    try:
        terminal.wait_for("listening on " + ADDRESS)
        sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        frame = bytes([0x45, 0x53, 0x44, 0x44, 0, 1, 1, 0, 2]) + bytes(
            (channel * 7) % 256 for channel in range(1, 513))
        sender.sendto(frame, (ADDRESS, 3333))
        sender.sendto(b"ESDD", (ADDRESS, 3333))
        sender.sendto(b"ESPP\x01", (ADDRESS, 3333))
        # Every header byte wrong: a reason longer than a line.
        sender.sendto(bytes(range(1, 10)), (ADDRESS, 3333))
        lines = terminal.wait_for("frames 1  malformed 3")
        expect(len(lines) == 24, "not 24 lines", lines)
        expect(lines[0].startswith("dmxmon  listening on " + ADDRESS + ":3333"), "no header", lines)
        expect(lines[1].startswith("latest frame from 127.0.0.1:"), "no sender", lines)
        expect(lines[2] == "channels 1-256 of 512, levels decimal", "not 1-256", lines)
        # Channel 1 is 7, channel 2 is 14: decimal, the row labelled with its first channel.
        expect(lines[3].startswith("  1:   7  14  21"), "channel 1 not in decimal", lines)
        expect(lines[18].startswith("241:"), "no last row 241", lines)
        # The keys above the problems' four lines at the bottom; the newest needs all four at
        # 80 columns, its long reason wrapped at blanks, so every word of it is whole.
        expect(lines[19] == "PgUp/PgDn/arrows: scroll  d/p/h: levels  q or Ctrl-C: quit",
               "no keys line", lines)
        expect(lines[20].startswith("malformed from 127.0.0.1:") and "length 9" in lines[20],
               "long problem", lines)
        shown = " ".join(line.strip() for line in lines[20:24])
        expect(shown.endswith("byte 8 (channel count, high byte) is 0x09, expected 0x02"),
               "long problem not whole", lines)
        expect(all(line.startswith("  ") for line in lines[21:24]), "not indented", lines)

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
        bottom = " ".join(line.strip() for line in lines[46:50])
        expect("length 5," in bottom and bottom.endswith("is 0x09, expected 0x02"),
               "problems not at the bottom", lines)

        # q ends it; the last view stays, with what it left out in full below it.
        terminal.keys("q")
        end = time.monotonic() + DEADLINE
        while not terminal.ended():
            if time.monotonic() > end:
                sys.exit("FAIL: q did not end dmxmon:\n" + "\n".join(terminal.screen()))
            time.sleep(0.05)
        # tmux may mark the pane ended before it has read the program's last output.
        summary = "1 frame, 3 malformed datagrams; quit with q"
        end = time.monotonic() + DEADLINE
        lines = terminal.screen(history=True)
        while not any(summary in line for line in lines) and time.monotonic() < end:
            time.sleep(0.05)
            lines = terminal.screen(history=True)
        expect(any(summary in line for line in lines), "no summary after q", lines)
        expect(any(line.startswith("dmxmon  listening on") for line in lines),
               "the last view is not left on the screen", lines)
        expect("the latest malformed datagrams:" in lines and
               any("length 4, expected 521" in line for line in lines),
               "what the view left out is not shown in full", lines)
        print("ok: live view at 80x24 and 132x50, q quits")
        return 0
    finally:
        terminal.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
