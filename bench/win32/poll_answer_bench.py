#!/usr/bin/env python3
"""How many polls the network plug-in answers on Windows when they come fast from the network:
poll_answer_bench.exe runs the plug-in under Wine with its message loop as a host does, and
this script, on the Linux side of loopback, polls it at a fixed rate (default 10,000 a second
for 3 s) and then as fast as it can send, counting the answers; then the same against a bare
loop of blocking receives and sends in the same program, the most one thread gets from this
system's sockets. Both run in namespaces of their own
(tests/integration/win32_name_lookup/silent_network), so port 3333 is theirs.

    poll_answer_bench.py --loader /usr/lib/wine/wine --build build/win32 [--rate N] [--seconds S]
"""

import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SILENT_NETWORK = os.path.join(HERE, "..", "..", "tests", "integration", "win32_name_lookup",
                              "silent_network")
POLL = b"ESPP\x01"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Counter:
    """Counts the answers that come to `sock`, from a thread of its own."""

    def __init__(self, sock):
        self.sock = sock
        self.count = 0
        self.last = time.monotonic()
        self.stopped = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        self.sock.settimeout(0.1)
        while not self.stopped:
            try:
                self.sock.recv(64)
            except socket.timeout:
                continue
            self.count += 1
            self.last = time.monotonic()

    def settle(self, expected):
        """Waits until all `expected` have come or none for half a second; the count."""
        while self.count < expected and time.monotonic() - self.last < 0.5:
            time.sleep(0.05)
        return self.count


def measure(port, total, rate):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
    sock.bind(("127.0.0.1", 0))
    counter = Counter(sock)
    target = ("127.0.0.1", port)
    start = time.perf_counter()
    for i in range(total):
        if rate:
            due = start + i / rate
            while True:
                ahead = due - time.perf_counter()
                if ahead <= 0:
                    break
                if ahead > 0.002:
                    time.sleep(0.001)
        sock.sendto(POLL, target)
    seconds = time.perf_counter() - start
    counter.last = time.monotonic()
    answered = counter.settle(total)
    counter.stopped = True
    counter.thread.join()
    sock.close()
    return seconds, answered


def poll(port_file, done_file, rate, seconds, label):
    try:
        end = time.monotonic() + 60
        while not os.path.exists(port_file) and time.monotonic() < end:
            time.sleep(0.05)
        time.sleep(0.05)  # written whole
        with open(port_file, encoding="ascii") as text:
            port = int(text.read())
        total = rate * seconds
        for name, pace in (("paced", rate), ("unpaced", 0)):
            took, answered = measure(port, total, pace)
            print(f"{label:8} {name:8} {total:6} polls in {took:.2f} s ({total / took:.0f}/s), "
                  f"{answered:6} answered: {100.0 * answered / total:.1f}%", flush=True)
    finally:
        open(done_file, "w", encoding="ascii").close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader")
    parser.add_argument("--build", help="the Windows build folder (bench-bin/, bin/, wine/)")
    parser.add_argument("--rate", type=int, default=10000)
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--poll", nargs=3, metavar=("PORT_FILE", "DONE_FILE", "LABEL"),
                        help="(inside the namespaces) poll the plug-in")
    options = parser.parse_args()
    if options.poll:
        poll(*options.poll[:2], options.rate, options.seconds, options.poll[2])
        return 0
    status = 0
    for label, mode in (("plug-in", []), ("bare", ["bare"])):
        with tempfile.TemporaryDirectory() as folder:
            port_file = os.path.join(folder, "port")
            done_file = os.path.join(folder, "done")
            beside = (f"{sys.executable} {os.path.abspath(__file__)} --rate {options.rate} "
                      f"--seconds {options.seconds} --poll {port_file} {done_file} {label}")
            program = os.path.join(options.build, "bench-bin", "poll_answer_bench.exe")
            status |= subprocess.run([SILENT_NETWORK, "--beside", beside, "--loader",
                                      options.loader, "--prefix",
                                      os.path.join(options.build, "wine"), program,
                                      windows_path(port_file), windows_path(done_file),
                                      *mode]).returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
