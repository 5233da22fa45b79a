#!/usr/bin/env python3
"""dmxmon.exe under Wine, as a Windows user runs it beside the network plug-in: `listen` with its
output in a file receives the frames of a sender on the Linux side and those of the plug-in
driven by dmxhost.exe in the same prefix, `poll` gets the plug-in's answers, and the exit
statuses are those of Linux.

Binds its own loopback addresses on port 3333 (--addresses gives four): run it in a private
network namespace, as every test here."""

import argparse
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32_com"))
from wine_session import WineSession, windows_path  # noqa: E402

DEADLINE = 60.0
HEADER = bytes([0x45, 0x53, 0x44, 0x44, 0x00, 0x01, 0x01, 0x00, 0x02])


def frame(levels):
    body = bytearray(512)
    for channel, level in levels.items():
        body[channel - 1] = level
    return HEADER + bytes(body)


class Background:
    """A Windows program running beside the test, its output in files (Wine's helper processes
    would hold a pipe open long after it ended)."""

    def __init__(self, wine, scratch, name, *arguments, environment=None):
        self.out_path = os.path.join(scratch, name + ".out")
        self.err_path = os.path.join(scratch, name + ".err")
        env = dict(wine.environment, **(environment or {}))
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen([wine.loader, *arguments], env=env, stdout=out,
                                            stderr=err, stdin=subprocess.DEVNULL)

    def text(self, path):
        with open(path, "rb") as file:
            return file.read().decode("utf-8", "replace").replace("\r\n", "\n")

    def out(self):
        return self.text(self.out_path)

    def err(self):
        return self.text(self.err_path)

    def wait_for(self, pattern, what):
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            found = re.search(pattern, what())
            if found:
                return found
            if self.process.poll() is not None:
                found = re.search(pattern, what())
                return found
            time.sleep(0.05)
        return None

    def finish(self):
        try:
            return self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, what, detail=""):
        if not condition:
            self.failures.append(f"{what}\n{detail}".rstrip())
        return condition


def check_linux_sender(wine, dmxmon, scratch, address, checks):
    """Frames and a malformed datagram from the Linux side, one line each, and the summary."""
    monitor = Background(wine, scratch, "listen", dmxmon, "listen", "--address", address,
                         "--count", "2", "--timeout", "30000")
    listening = monitor.wait_for(r"listening on " + re.escape(address) + ":3333", monitor.err)
    if not checks.expect(listening, "listen: not listening", monitor.err()):
        monitor.finish()
        return
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.bind((address, 0))
    port = sender.getsockname()[1]
    sender.sendto(frame({1: 255, 512: 9})[:-1], (address, 3333))
    sender.sendto(frame({1: 255, 512: 9}), (address, 3333))
    sender.sendto(frame({2: 7, 512: 9}), (address, 3333))
    sender.close()
    status = monitor.finish()
    source = f"{address}:{port}"
    checks.expect(status == 0, f"listen --count: status {status}", monitor.err())
    expected = (f"malformed from {source}: length 520, expected 521\n"
                f"frame 1 from {source}: 1=255 512=9\n"
                f"frame 2 from {source}: 1=0 2=7\n")
    checks.expect(monitor.out() == expected, "listen --count: not the lines of Linux",
                  f"got {monitor.out()!r}\nnot {expected!r}")
    checks.expect("2 frames, 1 malformed datagram; count reached" in monitor.err(),
                  "listen --count: no summary", monitor.err())


def check_statuses(wine, dmxmon, address, checks):
    """Nothing within the timeout: 1; an address in use: 3; a wrong command line: 2."""
    silent = wine.run(dmxmon, "listen", "--address", address, "--timeout", "200")
    checks.expect(silent.returncode == 1 and
                  f"no datagram arrived on {address}:3333 within 200 ms" in silent.stderr,
                  f"listen --timeout without a datagram: status {silent.returncode}",
                  silent.stderr)
    holder = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    holder.bind((address, 3333))
    try:
        taken = wine.run(dmxmon, "listen", "--address", address, "--timeout", "200")
    finally:
        holder.close()
    checks.expect(taken.returncode == 3 and f"cannot bind to {address}:3333" in taken.stderr,
                  f"listen on an address in use: status {taken.returncode}", taken.stderr)
    for arguments in (["watch"], ["listen", "--port", "65536"], ["poll", "127.0.0.1"]):
        wrong = wine.run(dmxmon, *arguments)
        checks.expect(wrong.returncode == 2 and "usage:" in wrong.stderr,
                      f"{arguments}: status {wrong.returncode}", wrong.stderr)


def check_plugin(wine, dmxmon, dmxhost, plugin, scratch, address, application, checks):
    """The plug-in, driven by dmxhost.exe, sends its frames to dmxmon.exe and answers its polls
    on the socket the frames come from."""
    settings = f"HKCU\\Software\\VB and VBA Program Settings\\{application}"
    wine.run("reg", "add", settings + "\\Plugins\\Scenara.out", "/v", "RemoteHost", "/t",
             "REG_SZ", "/d", address, "/f")
    registered = wine.run(dmxhost, "register", plugin)
    if not checks.expect(registered.returncode == 0, "dmxhost.exe register failed",
                         registered.stdout + registered.stderr):
        return
    monitor = Background(wine, scratch, "plugin-listen", dmxmon, "listen", "--address", address,
                         "--count", "2", "--timeout", "30000")
    record = os.path.join(scratch, "record.txt")
    open(record, "w").close()
    script = os.path.join(scratch, "show.txt")
    with open(script, "w", encoding="utf-8") as lines:
        # The host keeps the plug-in enabled until the test has polled it.
        lines.write(f'Init "{application}" "Scenara.out"\nEnable\nSetChannel 1 255\n'
                    f'SetChannel 2 128\n@until polled {int(DEADLINE * 1000)}\nDisable\nTerm\n')
    host = None
    try:
        if not checks.expect(monitor.wait_for("listening on", monitor.err),
                             "listen: not listening", monitor.err()):
            return
        host = Background(wine, scratch, "host", dmxhost, "run", "Scenara.clsOutputDriver",
                          windows_path(script),
                          environment={"DMXSIM_RECORD": windows_path(record)})
        status = monitor.finish()
        lines = monitor.out().splitlines()
        checks.expect(status == 0 and len(lines) == 2, f"the plug-in's frames: status {status}",
                      monitor.out() + monitor.err() + host.out() + host.err())
        found = re.fullmatch(r"frame 1 from 127\.0\.0\.1:(\d+): 1=255", lines[0]) if lines else None
        if not checks.expect(found and lines[1:] == [f"frame 2 from 127.0.0.1:{found[1]}: 2=128"],
                             "the plug-in's frames are not those it sent", monitor.out()):
            return
        port = found[1]
        for selector, answer in (("1", r'poll reply "ESPR" \(28 bytes\): value \d+, node name "'),
                                 ("0", r'acknowledgement "ESAP" \(6 bytes\)')):
            poll = wine.run(dmxmon, "poll", "127.0.0.1", port, "--selector", selector)
            checks.expect(poll.returncode == 0 and re.match(
                rf"answer from 127\.0\.0\.1:{port}: {answer}", poll.stdout),
                f"poll --selector {selector}: status {poll.returncode}",
                poll.stdout + poll.stderr)
    finally:
        with open(record, "a", encoding="utf-8") as lines:
            lines.write("polled\n")
        if host is not None:
            checks.expect(host.finish() == 0, "dmxhost.exe did not run its script to its end",
                          host.out() + host.err())
        monitor.finish()
        wine.run(dmxhost, "unregister", plugin)
        wine.run("reg", "delete", settings, "/f")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--addresses", required=True, nargs=3,
                        help="loopback addresses of this test's own, for port 3333")
    parser.add_argument("--application", required=True, help="the host title for the settings")
    options = parser.parse_args()
    wine = WineSession(options.loader, options.prefix)
    dmxmon = os.path.join(options.bin, "dmxmon.exe")
    dmxhost = os.path.join(options.bin, "dmxhost.exe")
    plugin = windows_path(os.path.join(options.bin, "Scenara.out.dll"))
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="dmxmon-wine-") as scratch:
        check_linux_sender(wine, dmxmon, scratch, options.addresses[0], checks)
        check_statuses(wine, dmxmon, options.addresses[1], checks)
        check_plugin(wine, dmxmon, dmxhost, plugin, scratch, options.addresses[2],
                     options.application, checks)
    for failure in checks.failures:
        print("FAIL " + failure)
    print("ok" if not checks.failures else f"{len(checks.failures)} failed")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
