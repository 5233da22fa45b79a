#!/usr/bin/env python3
"""Registration through Wine's own regsvr32, checked key by key, and unregistration leaving
nothing behind. Run with the loader of the build's bitness, so regsvr32 and reg see the
registry as a host of that bitness does."""

import argparse
import os
import shutil
import sys
import tempfile

from wine_session import WineSession, idl_identifiers, windows_path

AUTOMATION_MARSHALER = "{00020424-0000-0000-C000-000000000046}"

PLUGINS = [
    # file, type library, its source
    ("Veltrano.out.dll", "Veltrano", "cardout/win32/Veltrano.idl"),
    ("Scenara.out.dll", "Scenara", "netout/win32/Scenara.idl"),
]


def expected_values(path, library, identifiers, platform):
    library_id, interface_id, class_id = identifiers
    progid = library + ".clsOutputDriver"
    folder = path[:path.rindex("\\")]
    cls = "HKEY_CLASSES_ROOT\\CLSID\\" + class_id
    interface = "HKEY_CLASSES_ROOT\\Interface\\" + interface_id
    typelib = "HKEY_CLASSES_ROOT\\TypeLib\\" + library_id + "\\1.0"
    return {
        (cls, ""): progid,
        (cls + "\\InprocServer32", ""): path,
        (cls + "\\InprocServer32", "ThreadingModel"): "Apartment",
        (cls + "\\ProgID", ""): progid,
        (cls + "\\VERSION", ""): "1.0",
        (cls + "\\TypeLib", ""): library_id,
        (cls + "\\Programmable", ""): "",
        ("HKEY_CLASSES_ROOT\\" + progid, ""): progid,
        ("HKEY_CLASSES_ROOT\\" + progid + "\\Clsid", ""): class_id,
        (interface, ""): "_clsOutputDriver",
        (interface + "\\ProxyStubClsid", ""): AUTOMATION_MARSHALER,
        (interface + "\\ProxyStubClsid32", ""): AUTOMATION_MARSHALER,
        (interface + "\\TypeLib", ""): library_id,
        (interface + "\\TypeLib", "Version"): "1.0",
        (typelib, ""): library,
        (typelib + "\\409\\" + platform, ""): path,
        (typelib + "\\HELPDIR", ""): folder,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loader", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--bits", required=True, choices=["32", "64"])
    options = parser.parse_args()
    wine = WineSession(options.loader, options.prefix)
    platform = "win64" if options.bits == "64" else "win32"
    scratch = tempfile.mkdtemp(prefix="registration-", dir=options.prefix)
    failures = []

    for file_name, library, idl in PLUGINS:
        identifiers = idl_identifiers(os.path.join(options.source, idl))
        path = windows_path(os.path.join(options.bin, file_name))
        wine.run("regsvr32", "/s", "/u", path)  # whatever an earlier run left

        result = wine.run("regsvr32", "/s", path)
        if result.returncode != 0:
            failures.append(f"{file_name}: regsvr32 failed with {result.returncode}")
            continue
        expected = expected_values(path, library, identifiers, platform)
        # As an administrator's regsvr32 does: in the machine's branch, not in the user's.
        class_key = "Software\\Classes\\CLSID\\" + identifiers[2]
        machine = ("HKEY_LOCAL_MACHINE\\" + class_key, "")
        user = ("HKEY_CURRENT_USER\\" + class_key, "")
        found = wine.registry_values([*expected, machine, user], scratch)
        for (key, name), value in expected.items():
            got = found.get((key, name))
            if got != value:
                failures.append(f"{file_name}: {key} [{name or '(Default)'}] is {got!r}, "
                                f"not {value!r}")
        if found.get(machine) is None:
            failures.append(f"{file_name}: the class is not in HKEY_LOCAL_MACHINE")
        if found.get(user) is not None:
            failures.append(f"{file_name}: the class is in HKEY_CURRENT_USER too")

        result = wine.run("regsvr32", "/s", "/u", path)
        if result.returncode != 0:
            failures.append(f"{file_name}: regsvr32 /u failed with {result.returncode}")
        # Nothing of it is left, in the merged view nor in the user's branch.
        user_view = [(key.replace("HKEY_CLASSES_ROOT\\", "HKEY_CURRENT_USER\\Software\\Classes\\"),
                      name) for key, name in expected]
        left = wine.registry_values([*expected, *user_view], scratch)
        for (key, name), value in left.items():
            if value is not None:
                failures.append(f"{file_name}: {key} [{name or '(Default)'}] is left")
        if len(found) != len(expected) + 2 or len(left) != 2 * len(expected):
            failures.append(f"{file_name}: the script host did not answer every value")
        print(f"{file_name}: {len(expected)} values registered and removed")

    shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
