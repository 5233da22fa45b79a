#!/usr/bin/env python3
"""The rooms of the tree and the rooms each may include: every #include "..." of the tracked C and
C++ files is checked against the table below, and each one that points the wrong way is reported
with its file, line and edge. Dependencies point one way: tools and host, then the plug-ins, the
contract, the platform's interfaces, base.

  include_layering.py [SOURCE_DIR]     check the tree (exit status 1 on any wrong-way include)
  include_layering.py --self-test      check the rules on a table of cases
"""
import os
import re
import subprocess
import sys

# Room (a folder) -> the other rooms it may include. A file belongs to the deepest room that holds
# it; a room may always include itself and the room it is a part of (host/posix includes host/).
ALLOWED = {
    "base": [],
    "platform": ["base"],
    "platform/sockets": ["platform", "base"],
    "platform/key_file": ["base"],
    "platform/posix": ["platform", "platform/sockets", "platform/key_file", "base"],
    "platform/posix_system": ["platform", "platform/key_file", "base"],
    "platform/win32": ["platform", "platform/sockets", "base"],
    "contract": ["platform", "base"],
    "contract/win32": ["platform", "platform/win32", "base"],
    "cardout": ["contract", "platform", "base"],
    "netout": ["contract", "platform", "base"],
    "client": ["platform", "base"],
    "host": ["client", "platform", "base"],
    "host/posix": ["client", "platform", "platform/posix_system", "base"],
    "host/win32": ["client", "platform", "platform/win32", "base"],
    "sim": ["platform", "base"],
    "tools/common": ["base"],
    "tools/common/posix": ["base"],
    "tools/common/win32": ["base"],
    "tools/dmxmon": ["tools/common", "base"],
    "tools/dmxnode": ["tools/common", "base"],
    "portio": ["base"],
}

# Single files a room may include from a room it may not include as a whole.
ALLOWED_FILES = {
    # What libdmxplatform.so exports for the plug-ins besides the automation functions (declared
    # in platform/): the class registry, the user-interface calls, the worker thread that ends in
    # its own code.
    "platform/posix": [
        "platform/posix_system/registry_file.h",
        "platform/posix_system/user_interface.h",
        "platform/posix_system/worker_thread.h",
    ],
    # The simulated devices answer the requests the Linux platform's device calls make.
    "sim": ["platform/posix/device_request.h"],
}

# Headers the build writes: they belong to no room, and any room may include them.
GENERATED = {"dmx_version.h"}

# Folders of suites: tests/<...>/ (each folder with a CMakeLists.txt a suite), fuzz/, bench/. A
# suite may include any room, tests/support/ and its own files, but no other suite's.
SUITE_ROOTS = ("tests", "fuzz", "bench")
SHARED_SUITE = "tests/support"

SOURCE_SUFFIXES = (".c", ".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def room_of(path):
    """The deepest room that holds path, or None."""
    parts = path.split("/")[:-1]
    while parts:
        folder = "/".join(parts)
        if folder in ALLOWED:
            return folder
        parts.pop()
    return None


def suite_of(path, suite_folders):
    """The suite that holds path (a folder of suite_folders, or fuzz/ or bench/ as a whole)."""
    top = path.split("/")[0]
    if top != "tests":
        return top
    parts = path.split("/")[:-1]
    while parts:
        folder = "/".join(parts)
        if folder in suite_folders:
            return folder
        parts.pop()
    return "tests"


def within(folder, outer):
    return folder == outer or folder.startswith(outer + "/")


def include_problem(source, included, suite_folders):
    """Why source may not include included (both relative to the source root), or None."""
    if included in GENERATED:
        return None
    if source.split("/")[0] in SUITE_ROOTS:
        if included.split("/")[0] not in SUITE_ROOTS:
            return None
        if within(included, SHARED_SUITE):
            return None
        own, other = suite_of(source, suite_folders), suite_of(included, suite_folders)
        if own == other:
            return None
        return f"suite {own}/ -> suite {other}/ (only {SHARED_SUITE}/ is shared)"
    own, other = room_of(source), room_of(included)
    if own is None:
        return None  # not a room's file (a generated or foreign one): nothing to check
    if other is None:
        return f"{own}/ -> {included}, which is in no room"
    if within(own, other):
        return None
    if other in ALLOWED[own] or included in ALLOWED_FILES.get(own, []):
        return None
    return f"{own}/ -> {other}/"


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                             capture_output=True).stdout.decode()
        files = [f for f in out.split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        files = []  # a copy of the tree without git: every file under it
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [s for s in subfolders if s not in (".git", "build", "dist")]
            files += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(f.replace(os.sep, "/") for f in files)


def check(root):
    files = tracked_files(root)
    suite_folders = {os.path.dirname(f) for f in files
                     if f.startswith("tests/") and f.endswith("/CMakeLists.txt")}
    problems = []
    for source in files:
        if not source.endswith(SOURCE_SUFFIXES):
            continue
        with open(os.path.join(root, source), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                why = include_problem(source, match.group(1), suite_folders)
                if why:
                    problems.append(f'{source}:{number}: #include "{match.group(1)}": {why}')
    return problems


# (source, included, allowed?)
SELF_TEST_CASES = [
    ("base/utf.cpp", "base/utf.h", True),
    ("base/utf.cpp", "platform/clock.h", False),
    ("platform/posix/posix_platform.cpp", "platform/posix_system/user_interface.h", True),
    ("platform/posix/posix_platform.cpp", "platform/posix_system/event_loop.h", False),
    ("platform/win32/server_install_export.cpp", "contract/server_exports.h", False),
    ("contract/win32/server_install_export.cpp", "platform/win32/class_registry.h", True),
    ("contract/dispatch.cpp", "platform/win32/class_registry.h", False),
    ("cardout/entry.cpp", "contract/plugin_server.h", True),
    ("cardout/entry.cpp", "netout/identity.h", False),
    ("host/posix/host_events.cpp", "host/host_events.h", True),
    ("host/host_command.cpp", "platform/posix_system/event_loop.h", False),
    ("host/main.cpp", "dmx_version.h", True),
    ("tools/dmxmon/main.cpp", "tools/common/frame_check.h", True),
    ("tools/common/frame_check.cpp", "tools/dmxmon/live_view.h", False),
    ("sim/device_interposer.cpp", "platform/posix/device_request.h", True),
    ("sim/device_interposer.cpp", "platform/posix/posix_platform.h", False),
    ("tests/cardout/card_test.cpp", "tests/support/fake_platform.h", True),
    ("tests/cardout/card_test.cpp", "tests/cardout/card_fixture.h", True),
    ("tests/cardout/card_test.cpp", "tests/netout/net_fixture.h", False),
    ("tests/cardout/card_test.cpp", "platform/posix_system/event_loop.h", True),
    ("bench/win32/timer_bench.cpp", "bench/side_by_side.h", True),
    ("fuzz/frame_fuzz.cpp", "tests/cardout/card_fixture.h", False),
]


def self_test():
    suites = {"tests/cardout", "tests/netout", "tests/support"}
    failures = [f"{s} -> {i}: expected {'allowed' if ok else 'refused'}"
                for s, i, ok in SELF_TEST_CASES
                if (include_problem(s, i, suites) is None) != ok]
    unknown = [f"{room}: {other}" for room, others in ALLOWED.items() for other in others
               if other not in ALLOWED]
    for line in failures + [f"table names no room: {u}" for u in unknown]:
        print(line)
    return 1 if failures or unknown else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    problems = check(os.path.abspath(root))
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} include(s) point the wrong way (the table: {__file__})")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
