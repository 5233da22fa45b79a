#!/usr/bin/env python3
"""The Windows setup, made here with makensis from the builds' DLLs and run silently in a
64-bit Wine prefix made fresh for each case:

  all-users       install, files, classes of both bitnesses, script hosts of both bitnesses,
                  a frame on loopback; then uninstall, leaving only the users' settings
  upgrade         an older version into a folder of the user's choice, then the current one,
                  which first stops, changing nothing, while a program holds a plug-in
  current-user    files in the user's programs folder, classes in the user's branch only
  failed-registration
                  a plug-in that cannot be loaded: the setup stops, says why, leaves nothing

installer_test.py CASE --source DIR --bin32 DIR --bin64 DIR --version X.Y.Z --receiver ADDRESS
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32_com"))
from udp_receiver import Receiver  # noqa: E402
from wine_session import WineSession, idl_identifiers, windows_path  # noqa: E402

WINE32 = "/usr/lib/wine/wine"
WINE64 = "/usr/lib/wine/wine64"
PRODUCT = "DMX output plug-ins"
PUBLISHER = "The DMX output plug-ins developers"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
SETTINGS = "HKCU\\Software\\VB and VBA Program Settings\\Installer test\\Plugins"
PLUGINS = ["Veltrano.out.dll", "Scenara.out.dll"]
PROGIDS = ["Scenara.clsOutputDriver", "Veltrano.clsOutputDriver"]
EXIT_IN_USE = 3
EXIT_REGISTRATION = 4
SKIP = 77


class Prefix:
    """A 64-bit Wine prefix of its own in a temporary folder, with the loaders of both
    bitnesses."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "wine")
        environment = dict(os.environ, WINEPREFIX=self.path, WINEARCH="win64", WINEDEBUG="-all",
                           WINEDLLOVERRIDES="mscoree,mshtml=")
        environment.pop("DISPLAY", None)
        subprocess.run([WINE64, "wineboot", "--init"], env=environment, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                       check=True)
        self.wine64 = WineSession(WINE64, self.path)
        self.wine32 = WineSession(WINE32, self.path)
        for session in (self.wine64, self.wine32):
            session.environment.pop("DISPLAY", None)

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def run_setup(self, setup, *arguments):
        """The setup's exit status, once it and everything it started have ended."""
        result = self.wine32.run(windows_path(setup), *arguments, timeout=300)
        self.wait_idle()
        return result.returncode

    def uninstall(self, entry):
        """Runs the entry's quiet uninstall command line as the system would, to the end of the
        copy of itself that the uninstaller hands the work to."""
        command = entry["QuietUninstallString"]
        program, rest = command[1:].split('"', 1)
        result = self.wine32.run(program, *rest.split(), timeout=300)
        self.wait_idle()
        return result.returncode

    def wait_idle(self):
        subprocess.run(["wineserver", "-w"], env=self.wine64.environment, timeout=300)

    def tree(self, key, bits=64):
        """Every value below KEY in the registry view of BITS, or None when it is missing."""
        return self.wine64.registry_tree(key, f"/reg:{bits}")

    def value(self, key, name, bits=64):
        return values_of(self.tree(key, bits), key).get(name)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.wine64.environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Package:
    """Stages the plug-ins and documents and builds a setup of VERSION from them."""

    def __init__(self, source, folder, version, bin32, bin64, broken=None, extra_document=None):
        self.version = version
        stage = os.path.join(folder, f"stage-{version}")
        for bits, bin_folder in (("32", bin32), ("64", bin64)):
            os.makedirs(os.path.join(stage, bits))
            for name in PLUGINS:
                shutil.copy(os.path.join(bin_folder, name), os.path.join(stage, bits, name))
        if broken:
            # The start of a DLL only: the system refuses to load it.
            path = os.path.join(stage, broken)
            with open(path, "rb") as whole:
                start = whole.read(4096)
            with open(path, "wb") as truncated:
                truncated.write(start)
        self.documents = {"LICENSE": "licence\n", "User guide.txt": f"guide {version}\n"}
        if extra_document:
            self.documents[extra_document] = "only in this version\n"
        os.makedirs(os.path.join(stage, "docs"))
        for name, text in self.documents.items():
            with open(os.path.join(stage, "docs", name), "w", encoding="utf-8") as out:
                out.write(text)
        self.setup = os.path.join(folder, f"dmx-output-plugins-{version}-setup.exe")
        # As the packaging runs it: from the top of the tree, the script named relative to it.
        subprocess.run(["makensis", "-V2", f"-DDMX_VERSION={version}",
                        f"-DDMX_STAGE32={stage}/32", f"-DDMX_STAGE64={stage}/64",
                        f"-DDMX_DOCS={stage}/docs", f"-DDMX_OUTFILE={self.setup}",
                        "packaging/windows/dmx-output-plugins.nsi"],
                       cwd=source, check=True, stdout=subprocess.DEVNULL)
        self.stage = stage

    def expected_files(self):
        """Every file the setup installs on 64-bit Windows, relative to its folder."""
        files = {"uninstall.exe", *self.documents}
        for bits in ("32", "64"):
            files |= {f"win{bits}/{name}" for name in PLUGINS}
        return files


def files_below(folder):
    found = set()
    for root, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


class Identifiers:
    """Both plug-ins' class, interface and type library identifiers."""

    def __init__(self, source):
        self.libraries, self.interfaces, self.classes = [], [], []
        for idl in ("netout/win32/Scenara.idl", "cardout/win32/Veltrano.idl"):
            library, interface, klass = idl_identifiers(os.path.join(source, idl))
            self.libraries.append(library)
            self.interfaces.append(interface)
            self.classes.append(klass)

    def keys(self):
        """Every key a registration of ours records, below a classes branch."""
        return ([f"CLSID\\{c}" for c in self.classes] + PROGIDS +
                [f"Interface\\{i}" for i in self.interfaces] +
                [f"TypeLib\\{t}" for t in self.libraries])


def left_keys(prefix, identifiers, branches):
    """Our keys that are still in any of the branches, in either registry view."""
    left = []
    for branch in branches:
        for key in identifiers.keys():
            for bits in (32, 64):
                if prefix.tree(f"{branch}\\{key}", bits) is not None:
                    left.append(f"{branch}\\{key} ({bits}-bit view)")
    return left


def values_of(tree, key):
    """The values of KEY itself in a tree that reg query printed, {name: text}."""
    full = key.replace("HKLM\\", "HKEY_LOCAL_MACHINE\\", 1)
    full = full.replace("HKCU\\", "HKEY_CURRENT_USER\\", 1)
    return {name: text for (path, name), text in (tree or {}).items()
            if name is not None and path.lower() == full.lower()}


def entry_of(prefix, root):
    """The uninstall entry's values in ROOT (HKLM or HKCU), as the 32-bit setup wrote them."""
    key = f"{root}\\{UNINSTALL_KEY}"
    tree = prefix.tree(key, 32)
    return None if tree is None else values_of(tree, key)


def left_behind(prefix, identifiers, folder, branches):
    """What neither an uninstallation nor a setup that stopped may leave: the installation's
    FOLDER (a Unix path), our keys in the classes BRANCHES, an uninstall entry."""
    left = []
    if os.path.exists(folder):
        left.append(f"{folder} with {files_below(folder)}")
    left += left_keys(prefix, identifiers, branches)
    left += [f"uninstall entry: {e}" for e in uninstall_entries(prefix)]
    return left


def uninstall_entries(prefix):
    """Every uninstall entry of ours, in either root and either view."""
    found = []
    for root in ("HKLM", "HKCU"):
        for bits in (32, 64):
            if prefix.tree(f"{root}\\{UNINSTALL_KEY}", bits) is not None:
                found.append(f"{root} ({bits}-bit view)")
    # HKCU has one view: it shows the same key twice.
    return sorted(set(e for e in found if not e.startswith("HKCU")) |
                  ({"HKCU"} if any(e.startswith("HKCU") for e in found) else set()))


def check_entry(entry, version, folder):
    if entry is None:
        return ["no uninstall entry"]
    expected = {"DisplayName": PRODUCT, "DisplayVersion": version, "Publisher": PUBLISHER,
                "InstallLocation": folder,
                "UninstallString": f'"{folder}\\uninstall.exe"',
                "QuietUninstallString": f'"{folder}\\uninstall.exe" /S',
                "NoModify": "0x1", "NoRepair": "0x1"}
    failures = [f"uninstall entry {name} is {entry.get(name)!r}, not {value!r}"
                for name, value in expected.items() if entry.get(name) != value]
    size = entry.get("EstimatedSize", "")
    if not size.startswith("0x") or int(size, 16) < 100:
        failures.append(f"uninstall entry EstimatedSize is {size!r}")
    return failures


def check_files(prefix, folder_windows, package):
    failures = []
    folder = prefix.drive_c(*folder_windows[3:].split("\\"))
    found = files_below(folder) if os.path.isdir(folder) else set()
    if found != package.expected_files():
        failures.append(f"files in {folder_windows}: {sorted(found)}, not "
                        f"{sorted(package.expected_files())}")
    for name, text in package.documents.items():
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, encoding="utf-8") as document:
                if document.read() != text:
                    failures.append(f"{name} is not the one of version {package.version}")
    return failures


def check_class_registration(prefix, identifiers, branch, folder):
    """Each bitness's view of BRANCH names that bitness's DLLs in FOLDER."""
    failures = []
    names = {identifiers.classes[0]: "Scenara.out.dll", identifiers.classes[1]: "Veltrano.out.dll"}
    for bits in (32, 64):
        for klass, name in names.items():
            key = f"{branch}\\CLSID\\{klass}\\InprocServer32"
            expected = f"{folder}\\win{bits}\\{name}"
            got = prefix.value(key, "", bits)
            if got is None or got.lower() != expected.lower():
                failures.append(f"{key} ({bits}-bit view) is {got!r}, not {expected!r}")
    return failures


def settings(prefix):
    return prefix.value(f"{SETTINGS}\\Scenara.out", "RemoteHost")


def write_settings(prefix, receiver):
    prefix.wine64.run("reg", "add", f"{SETTINGS}\\Scenara.out", "/v", "RemoteHost", "/d",
                      receiver, "/f")


def check_script_hosts(prefix, here, receiver_address):
    """Each bitness's script host creates both classes, and its network plug-in's frame
    arrives here."""
    failures = []
    for bits, session in ((32, prefix.wine32), (64, prefix.wine64)):
        for progid in PROGIDS:
            seen = session.run("cscript", "//nologo", windows_path(os.path.join(here, "..",
                               "win32_com", "visible.vbs")), progid)
            if seen.returncode != 0:
                failures.append(f"the {bits}-bit script host cannot create {progid}: "
                                f"status {seen.returncode} {seen.stdout.strip()}")
        receiver = Receiver(receiver_address)
        try:
            sent = session.run("cscript", "//nologo", windows_path(os.path.join(here, "frame.vbs")),
                               "Installer test", str(bits))
        finally:
            receiver.stop()
        frames = [d for d in receiver.datagrams if len(d) == 521 and d.startswith(b"ESDD")]
        if sent.returncode != 0 or len(frames) != 1 or frames[0][9] != bits:
            failures.append(f"the {bits}-bit network plug-in's frame: script status "
                            f"{sent.returncode} ({sent.stdout.strip()}), "
                            f"{len(receiver.datagrams)} datagrams, channel 1 = "
                            f"{frames[0][9] if frames else None}")
    return failures


def case_all_users(options, folder, prefix, identifiers):
    package = Package(options.source, folder, options.version, options.bin32, options.bin64)
    write_settings(prefix, options.receiver)
    status = prefix.run_setup(package.setup, "/S")
    if status != 0:
        return [f"the setup ended with status {status}"]
    entry = entry_of(prefix, "HKLM")
    failures = check_entry(entry, options.version, f"C:\\Program Files\\{PRODUCT}")
    failures += check_files(prefix, f"C:\\Program Files\\{PRODUCT}", package)
    failures += check_class_registration(prefix, identifiers, "HKLM\\Software\\Classes",
                                         f"C:\\Program Files\\{PRODUCT}")
    failures += check_script_hosts(prefix, os.path.dirname(os.path.abspath(__file__)),
                                   options.receiver)
    if failures:
        return failures

    status = prefix.uninstall(entry)
    if status != 0:
        failures.append(f"the uninstaller ended with status {status}")
    failures += [f"left after uninstalling: {item}" for item in
                 left_behind(prefix, identifiers, prefix.drive_c("Program Files", PRODUCT),
                             ["HKLM\\Software\\Classes", "HKCU\\Software\\Classes"])]
    if settings(prefix) != options.receiver:
        failures.append(f"the plug-in settings are gone: RemoteHost is {settings(prefix)!r}")
    return failures


def case_upgrade(options, folder, prefix, identifiers):
    older = Package(options.source, folder, "0.9.0", options.bin32, options.bin64,
                    extra_document="Notes of 0.9.txt")
    current = Package(options.source, folder, options.version, options.bin32, options.bin64)
    chosen = "C:\\Lighting\\Host plug-ins"
    write_settings(prefix, options.receiver)
    # /D= is read unquoted to the end of the line: its words go as they are.
    status = prefix.run_setup(older.setup, "/S", *f"/D={chosen}".split(" "))
    if status != 0:
        return [f"the setup of 0.9.0 ended with status {status}"]
    failures = check_files(prefix, chosen, older)
    failures += check_entry(entry_of(prefix, "HKLM"), "0.9.0", chosen)
    failures += check_held_plugin(options, folder, prefix, current,
                                  f"{chosen}\\win64\\Scenara.out.dll")
    failures += check_files(prefix, chosen, older)
    failures += check_entry(entry_of(prefix, "HKLM"), "0.9.0", chosen)
    status = prefix.run_setup(current.setup, "/S")
    if status != 0:
        return failures + [f"the setup of {options.version} ended with status {status}"]
    failures += check_files(prefix, chosen, current)
    failures += check_entry(entry_of(prefix, "HKLM"), options.version, chosen)
    entries = uninstall_entries(prefix)
    if entries != ["HKLM (32-bit view)"]:
        failures.append(f"uninstall entries after the upgrade: {entries}")
    if os.path.exists(prefix.drive_c("Program Files", PRODUCT)):
        failures.append("the upgrade went to the default folder, not the installed one")
    failures += check_class_registration(prefix, identifiers, "HKLM\\Software\\Classes", chosen)
    if settings(prefix) != options.receiver:
        failures.append(f"the plug-in settings are gone: RemoteHost is {settings(prefix)!r}")
    return failures


def check_held_plugin(options, folder, prefix, package, plugin):
    """While a program holds PLUGIN, the silent setup of PACKAGE stops before it changes
    anything, with the in-use status and the file named in its log."""
    held = os.path.join(folder, "held")
    release = os.path.join(folder, "release")
    holder = subprocess.Popen([WINE64, options.holder, plugin, windows_path(held),
                               windows_path(release), "120"], env=prefix.wine64.environment,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        while not os.path.exists(held) and holder.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if not os.path.exists(held):
            return [f"the holder did not open {plugin}"]
        status = prefix.wine32.run(windows_path(package.setup), "/S", timeout=300).returncode
    finally:
        open(release, "w").close()
        holder.wait(timeout=60)
    prefix.wait_idle()
    failures = []
    if status != EXIT_IN_USE:
        failures.append(f"the setup ended with status {status} while {plugin} was held, "
                        f"not {EXIT_IN_USE}")
    if not any(plugin in message for message in setup_log(prefix)):
        failures.append(f"the setup's log does not name the held {plugin}: {setup_log(prefix)}")
    return failures


def setup_log(prefix):
    """The texts of the setup's log files in the prefix."""
    return [open(os.path.join(root, name), encoding="latin-1").read()
            for root, _, names in os.walk(prefix.drive_c("users")) for name in names
            if name == f"{PRODUCT} setup.log"]


def case_current_user(options, folder, prefix, identifiers):
    package = Package(options.source, folder, options.version, options.bin32, options.bin64)
    status = prefix.run_setup(package.setup, "/S", "/CURRENTUSER")
    if status != 0:
        return [f"the setup ended with status {status}"]
    # Wine names the user's profile folder after the Unix user.
    profile = next(n for n in os.listdir(prefix.drive_c("users")) if n != "Public")
    installed = f"C:\\users\\{profile}\\AppData\\Local\\Programs\\{PRODUCT}"
    failures = check_files(prefix, installed, package)
    failures += check_entry(entry_of(prefix, "HKCU"), options.version, installed)
    if entry_of(prefix, "HKLM") is not None:
        failures.append("an uninstall entry for all users")
    # Wine shows the user's classes to no host, so the keys themselves are checked.
    for key in identifiers.keys():
        if prefix.tree(f"HKCU\\Software\\Classes\\{key}") is None:
            failures.append(f"HKCU\\Software\\Classes\\{key} is missing")
    for klass in identifiers.classes:
        server = prefix.value(f"HKCU\\Software\\Classes\\CLSID\\{klass}\\InprocServer32", "")
        if server is None or not server.lower().startswith(installed.lower() + "\\win"):
            failures.append(f"the class {klass} names {server!r}")
    # The class and programmatic identifier are the plug-ins' own keys. Wine's type library
    # registration for the user writes the machine's branch (the interface and library keys),
    # so those are not asked of it.
    for key in [f"CLSID\\{c}" for c in identifiers.classes] + PROGIDS:
        for bits in (32, 64):
            if prefix.tree(f"HKLM\\Software\\Classes\\{key}", bits) is not None:
                failures.append(f"registered for all users: {key} ({bits}-bit view)")
    if failures:
        return failures

    status = prefix.uninstall(entry_of(prefix, "HKCU"))
    if status != 0:
        failures.append(f"the uninstaller ended with status {status}")
    failures += [f"left after uninstalling: {item}" for item in
                 left_behind(prefix, identifiers, prefix.drive_c(*installed[3:].split("\\")),
                             ["HKCU\\Software\\Classes"])]
    return failures


def case_failed_registration(options, folder, prefix, identifiers):
    package = Package(options.source, folder, options.version, options.bin32, options.bin64,
                      broken="64/Scenara.out.dll")
    status = prefix.run_setup(package.setup, "/S")
    failures = []
    if status != EXIT_REGISTRATION:
        failures.append(f"the setup ended with status {status}, not {EXIT_REGISTRATION}")
    if not any("Scenara.out.dll could not be registered" in m for m in setup_log(prefix)):
        failures.append(f"no message in the setup's log: {setup_log(prefix)}")
    # The 32-bit plug-ins were registered before the broken one failed: undone too.
    failures += [f"left: {item}" for item in
                 left_behind(prefix, identifiers, prefix.drive_c("Program Files", PRODUCT),
                             ["HKLM\\Software\\Classes", "HKCU\\Software\\Classes"])]
    return failures


CASES = {"all-users": case_all_users, "upgrade": case_upgrade,
         "current-user": case_current_user, "failed-registration": case_failed_registration}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--source", required=True)
    parser.add_argument("--bin32", required=True)
    parser.add_argument("--bin64", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--receiver", default="127.0.0.83")
    parser.add_argument("--holder", required=True, help="dmx_file_holder.exe")
    options = parser.parse_args()
    for bin_folder in (options.bin32, options.bin64):
        missing = [n for n in PLUGINS if not os.path.exists(os.path.join(bin_folder, n))]
        if missing:
            print(f"skipped: {', '.join(missing)} not built in {bin_folder}")
            return SKIP
    identifiers = Identifiers(options.source)
    with tempfile.TemporaryDirectory(prefix="dmx-installer-") as folder:
        prefix = Prefix(folder)
        try:
            failures = CASES[options.case](options, folder, prefix, identifiers)
        finally:
            prefix.close()
    for failure in failures:
        print("FAIL " + failure)
    print(f"{options.case}: {'ok' if not failures else 'failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
