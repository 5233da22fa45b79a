#!/usr/bin/env python3
"""The arm64 cross build (cmake/toolchains/aarch64-linux-gnu.cmake) run under qemu's user-mode
emulation: each program prints its version, the network plug-in's frame goes from the arm64
dmxhost to the arm64 dmxmon, and the reference host's scripts (tests/integration/host_scripts/,
the card plug-in on the simulated machine among them) print their golden lines.

  arm64_test.py --build build/arm64 --version VERSION [--emulator "qemu-aarch64 -L ..."]

Sends one frame to 127.0.0.191, port 3333."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RECEIVER = "127.0.0.191"
DEADLINE = 30


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--emulator", default="qemu-aarch64 -L /usr/aarch64-linux-gnu")
    args = parser.parse_args()
    emulator = args.emulator.split()
    bin_dir = os.path.join(args.build, "bin")
    problems = []
    with tempfile.TemporaryDirectory(prefix="dmx-arm64-") as scratch:
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                           XDG_DATA_HOME=os.path.join(scratch, "data"))

        def program(name, *arguments):
            return [*emulator, os.path.join(bin_dir, name), *arguments]

        for name in ("dmxhost", "dmxmon", "dmxnode"):
            answer = subprocess.run(program(name, "--version"), capture_output=True, text=True,
                                    env=environment, timeout=DEADLINE)
            if answer.stdout.strip() != f"{name} {args.version}":
                problems.append(f"{name} --version: {answer.stdout!r} {answer.stderr!r}")
            else:
                print(f"ok {name} --version")

        plugin = os.path.join(bin_dir, "Scenara.out.so")
        answer = subprocess.run(program("dmxhost", "register", plugin), capture_output=True,
                                text=True, env=environment, timeout=DEADLINE)
        if answer.returncode != 0:
            problems.append(f"dmxhost register: {answer.stdout!r} {answer.stderr!r}")
        monitor = subprocess.Popen(program("dmxmon", "listen", "--address", RECEIVER, "--count",
                                           "1", "--timeout", str(DEADLINE * 1000)),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=environment)
        try:
            ready = monitor.stderr.readline()
            script = ('Init "arm64 test" "Scenara.out"\nEnable\n'
                      f'@dialog txtIP="{RECEIVER}" close\nConfigure\nSetChannel 7 99\nTerm\n')
            host = subprocess.run(program("dmxhost", "run", "Scenara.clsOutputDriver"),
                                  input=script, capture_output=True, text=True, env=environment,
                                  timeout=DEADLINE)
            out, _ = monitor.communicate(timeout=DEADLINE)
            if "listening on" not in ready or "SetChannel -> True" not in host.stdout or \
                    not re.search(r"^frame 1 from .*\b7=99\b", out, re.MULTILINE):
                problems.append(f"no frame from dmxhost to dmxmon: {ready!r} {host.stdout!r} "
                                f"{host.stderr!r} {out!r}")
            else:
                print("ok the network plug-in's frame reaches dmxmon")
        finally:
            if monitor.poll() is None:
                monitor.kill()
                monitor.wait()

    scripts = subprocess.run(
        [sys.executable, os.path.join(HERE, "..", "host_scripts", "run_host_scripts.py"),
         "--system", "linux", "--bin", bin_dir, "--sim", os.path.join(args.build, "sim-bin"),
         "--emulator", args.emulator])
    if scripts.returncode != 0:
        problems.append("the host scripts printed other lines (above)")
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
