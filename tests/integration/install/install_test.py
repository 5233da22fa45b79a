#!/usr/bin/env python3
"""`cmake --install` of the build into a fresh prefix installs exactly the expected files, and on
Linux the installed programs and plug-ins find the platform library wherever the tree lies."""
import argparse
import os
import subprocess
import sys
import tempfile


def installed_files(root):
    found = []
    for folder, _, files in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, f), root) for f in files]
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--linux", action="store_true", help="also run what was installed")
    parser.add_argument("expected", nargs="+", help="every file the installation must hold")
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="dmx-install-") as scratch:
        prefix = os.path.join(scratch, "prefix")
        run = subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                             capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr)
            return 1
        got = installed_files(prefix)
        want = sorted(args.expected)
        for name in sorted(set(want) - set(got)):
            failures.append(f"not installed: {name}")
        for name in sorted(set(got) - set(want)):
            failures.append(f"installed, but not expected: {name}")
        if args.linux and not failures:
            failures += check_linux(prefix, scratch, want)
    for failure in failures:
        print(failure)
    print(f"{len(args.expected)} files expected")
    return 1 if failures else 0


def check_linux(prefix, scratch, files):
    """The installed files resolve libdmxplatform inside the prefix, the build tree aside."""
    failures = []
    environment = {"PATH": "/usr/bin:/bin", "HOME": scratch,
                   "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
                   "XDG_DATA_HOME": os.path.join(scratch, "data")}
    platform = os.path.join(prefix, next(f for f in files if f.endswith("libdmxplatform.so")))
    for name in files:
        path = os.path.join(prefix, name)
        if not (name.endswith(".so") or name.startswith("bin/")):
            continue
        ldd = subprocess.run(["ldd", path], capture_output=True, text=True, env=environment)
        if "not found" in ldd.stdout:
            failures.append(f"{name}: {ldd.stdout.strip()}")
        for line in ldd.stdout.splitlines():
            parts = line.split()
            if parts[:2] == ["libdmxplatform.so", "=>"] and \
                    os.path.realpath(parts[2]) != os.path.realpath(platform):
                failures.append(f"{name} takes another libdmxplatform.so: {parts[2]}")
    dmxhost = os.path.join(prefix, "bin", "dmxhost")
    for plugin in (f for f in files if f.endswith(".out.so")):
        run = subprocess.run([dmxhost, "register", os.path.join(prefix, plugin)],
                             capture_output=True, text=True, env=environment)
        if run.returncode != 0:
            failures.append(f"installed dmxhost cannot register {plugin}: {run.stderr.strip()}")
    return failures


if __name__ == "__main__":
    sys.exit(main())
