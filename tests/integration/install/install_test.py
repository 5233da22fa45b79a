#!/usr/bin/env python3
"""`cmake --install` of the build into a fresh prefix installs exactly the expected files, and on
Linux the installed programs and plug-ins find the platform library wherever the tree lies, and
the dissector installed under Wireshark's own prefix lands in the folder tshark reports for Lua
plug-ins (the folder Wireshark reads), not in the prefix's lib/wireshark/plugins."""
import argparse
import os
import re
import shutil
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
        if args.linux:
            failures += check_wireshark_prefix(args.cmake, args.build, scratch)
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


def wireshark_folders():
    """Wireshark's prefix and its global Lua plug-in folder, as tshark reports them."""
    tshark = shutil.which("tshark")
    if tshark is None:
        return None
    report = subprocess.run([tshark, "-G", "folders"], capture_output=True, text=True).stdout
    lua = re.search(r"^Global Lua Plugins:\s*(\S.*)$", report, re.MULTILINE)
    program = re.search(r"^Program:\s*(\S.*)$", report, re.MULTILINE)
    if not lua or not program:
        return None
    return os.path.dirname(program.group(1).rstrip("/")), lua.group(1).rstrip("/")


def check_wireshark_prefix(cmake, build, scratch):
    """The dissector, installed with Wireshark's prefix (into a DESTDIR), is where tshark looks."""
    folders = wireshark_folders()
    if folders is None:
        print("no tshark: the dissector's place under Wireshark's prefix is not checked")
        return []
    wireshark_prefix, lua_folder = folders
    destdir = os.path.join(scratch, "destdir")
    run = subprocess.run([cmake, "--install", build, "--prefix", wireshark_prefix,
                          "--component", "dissector"], capture_output=True, text=True,
                         env=dict(os.environ, DESTDIR=destdir))
    if run.returncode != 0:
        return [f"installing the dissector with --prefix {wireshark_prefix} failed: "
                + run.stdout + run.stderr]
    got = installed_files(destdir)
    want = [os.path.relpath(os.path.join(lua_folder, "scenara_dissector.lua"), "/")]
    if got != want:
        return [f"with --prefix {wireshark_prefix} the dissector went to {got}, not {want} "
                "(Wireshark's global Lua plug-in folder)"]
    return []


if __name__ == "__main__":
    sys.exit(main())
