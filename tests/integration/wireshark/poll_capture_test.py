#!/usr/bin/env python3
"""A real capture of `dmxmon poll` against the network plug-in, decoded by tshark with the
dissector: the polls and their answers travel between ports the systems chose, and the
heuristic must decode them there; with the heuristic turned off they stay plain UDP.

Captures on the loopback interface, where the other tests send at the same time: so it runs
itself in a private network namespace with loopback alone (a plain one as root, else one owned by
a user namespace); where no namespace can be made or capturing is not allowed it is skipped
(status 77)."""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = 20.0
RECEIVER = "127.0.62.1"


def wait_for(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            sys.exit(f"FAIL: no {what} within {DEADLINE:.0f} s")
        time.sleep(0.02)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def in_private_network():
    """Runs this script again inside a network namespace of its own, and gives its status."""
    for unshare in (["unshare", "-n"], ["unshare", "-r", "-n"]):
        if subprocess.run(unshare + ["true"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            continue
        environment = dict(os.environ, DMX_CAPTURE_PRIVATE_NETWORK="1")
        return subprocess.run(unshare + ["sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                                         sys.executable, os.path.abspath(__file__),
                                         *sys.argv[1:]], env=environment).returncode
    print("skipped: no private network namespace can be made here")
    return SKIP


def main():
    if os.environ.get("DMX_CAPTURE_PRIVATE_NETWORK") != "1":
        return in_private_network()
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    options = parser.parse_args()
    dumpcap, tshark = shutil.which("dumpcap"), shutil.which("tshark")
    if dumpcap is None or tshark is None:
        sys.exit("FAIL: dumpcap and tshark are needed (script/bootstrap installs them)")
    scratch = tempfile.mkdtemp(prefix="poll-capture-")
    children = []
    try:
        environment = dict(os.environ, HOME=scratch,
                           XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                           XDG_DATA_HOME=os.path.join(scratch, "data"))
        settings = os.path.join(scratch, "config", "dmx-output-plugins")
        os.makedirs(settings)
        with open(os.path.join(settings, "Capture%20Host.ini"), "w", encoding="utf-8") as file:
            file.write(f"[Plugins\\Scenara.out]\nRemoteHost={RECEIVER}\n")

        capture = os.path.join(scratch, "poll.pcapng")
        capture_log = os.path.join(scratch, "dumpcap.err")
        # One frame, two polls, their two answers: dumpcap ends when it has all five.
        with open(capture_log, "w") as log:
            capturing = subprocess.Popen([dumpcap, "-i", "lo", "-f", "udp", "-c", "5", "-w",
                                          capture], stdout=subprocess.DEVNULL, stderr=log,
                                         env=environment)
        children.append(capturing)
        wait_for(lambda: "Capturing on" in read(capture_log) or capturing.poll() is not None,
                 "capture started")
        if capturing.poll() is not None:
            print("skipped: cannot capture on lo here: " + read(capture_log).strip())
            return SKIP

        host = os.path.join(options.bin, "dmxhost")
        plugin = os.path.join(options.bin, "Scenara.out.so")
        subprocess.run([host, "register", plugin], env=environment, check=True,
                       stdout=subprocess.DEVNULL)
        monitor_log = os.path.join(scratch, "dmxmon.err")
        with open(monitor_log, "w") as log:
            monitor = subprocess.Popen(
                [os.path.join(options.bin, "dmxmon"), "listen", "--address", RECEIVER, "--count",
                 "1", "--timeout", str(int(DEADLINE * 1000))], env=environment,
                stdout=subprocess.PIPE, stderr=log, text=True)
        children.append(monitor)
        wait_for(lambda: "listening on" in read(monitor_log) or monitor.poll() is not None,
                 "monitor listening")
        # The host keeps the plug-in's loop running (it answers polls there) until it is ended.
        script = ('Init "Capture Host" "Scenara.out"\nEnable\nSetChannel 1 255\n'
                  f"@wait {int(DEADLINE * 2000)}\n")
        running = subprocess.Popen([host, "run", "Scenara.clsOutputDriver", "-"], env=environment,
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        children.append(running)
        running.stdin.write(script)
        running.stdin.close()
        out, _ = monitor.communicate(timeout=DEADLINE + 5)
        found = re.search(r"from 127\.0\.0\.1:(\d+)", out)
        if found is None:
            sys.exit(f"FAIL: no frame from the plug-in: {out}{read(monitor_log)}")
        port = found.group(1)
        for selector in ("1", "0"):
            subprocess.run([os.path.join(options.bin, "dmxmon"), "poll", "127.0.0.1", port,
                            "--selector", selector], env=environment, check=True,
                           stdout=subprocess.DEVNULL, timeout=DEADLINE)
        capturing.wait(timeout=DEADLINE)

        def decoded(*extra):
            return subprocess.run(
                [tshark, "-n", "-r", capture, "-X",
                 "lua_script:" + os.path.join(options.bin, "scenara_dissector.lua"), *extra,
                 "-T", "fields", "-E", "separator=|", "-e", "udp.dstport", "-e", "scenara.tag",
                 "-e", "_ws.col.Info"], env=environment, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, text=True, timeout=DEADLINE, check=True).stdout

        lines = decoded().splitlines()
        want = ["3333|ESDD|Frame, 1 channel not 0: 1=255",
                f"{port}|ESPP|Poll, asks for the poll reply",
                "|ESPR|Poll reply, value 2, node name Pultavion",
                f"{port}|ESPP|Poll, asks for the acknowledgement",
                "|ESAP|Acknowledgement"]
        # The pollers' ports are the system's choice: only the plug-in's is known.
        got = [re.sub(r"^\d+\|", "|", line) if not line.startswith((port + "|", "3333|"))
               else line for line in lines]
        if got != want:
            sys.exit("FAIL: decoded\n  " + "\n  ".join(lines) + "\nnot\n  " + "\n  ".join(want))
        plain = decoded("--disable-heuristic", "scenara_udp").splitlines()
        if [line.split("|")[1] for line in plain] != ["ESDD", "", "", "", ""]:
            sys.exit("FAIL: without the heuristic\n  " + "\n  ".join(plain))
        print("ok: polls and answers decoded off port 3333")
        return 0
    finally:
        for child in children:
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                child.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
