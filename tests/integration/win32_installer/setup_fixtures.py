"""What the installer's cases stand on: a Wine prefix copied from the one prepared for the run,
setups made with makensis from the builds' files, the registry and Start menu as the setup left
them, a program holding a plug-in, and the pilot that goes through a setup's pages."""

import contextlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "win32_com"))
from wine_session import (  # noqa: E402,F401
    WineSession, desktop_errors, idl_identifiers, start_display, windows_path)

WINE32 = "/usr/lib/wine/wine"
WINE64 = "/usr/lib/wine/wine64"
# No installer dialogs for the .NET and HTML engines, and no menu entries of the Linux desktop
# for the shortcuts a setup makes.
OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"
PRODUCT = "DMX output plug-ins"
PUBLISHER = "The DMX output plug-ins developers"
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
SESSION_MANAGER = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager"
PLUGINS = ["Veltrano.out.dll", "Scenara.out.dll"]
PROGIDS = ["Scenara.clsOutputDriver", "Veltrano.clsOutputDriver"]
GUIDES = {"en": "User guide (English).html", "de": "Benutzerhandbuch (Deutsch).html"}
SAMPLES = ["try-network-output.cmd", "try-network-output.script", "try-interface-output.cmd",
           "try-interface-output.script", "watch-network-output.cmd"]
# The Start-menu entries by language: name -> what it starts, relative to the installation.
LINKS = {
    "en": {"User guide (English)": GUIDES["en"], "Benutzerhandbuch (Deutsch)": GUIDES["de"],
           "Try the network output": "tools\\try-network-output.cmd",
           "Watch the network output": "tools\\watch-network-output.cmd",
           "Try the interface output": "tools\\try-interface-output.cmd",
           "Uninstall DMX output plug-ins": "uninstall.exe"},
    "de": {"User guide (English)": GUIDES["en"], "Benutzerhandbuch (Deutsch)": GUIDES["de"],
           "Netzwerkausgabe ausprobieren": "tools\\try-network-output.cmd",
           "Netzwerkausgabe beobachten": "tools\\watch-network-output.cmd",
           "Interface-Ausgabe ausprobieren": "tools\\try-interface-output.cmd",
           "DMX output plug-ins deinstallieren": "uninstall.exe"},
}
LANGUAGE_IDS = {"en": "0x409", "de": "0x407"}
# Folders whose files no case changes: a copy of the prefix shares them with the prepared one.
SHARED_FOLDERS = ("drive_c/windows/system32", "drive_c/windows/syswow64", "drive_c/windows/winsxs")


def wine_environment(prefix, language="en_US.UTF-8"):
    environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES=OVERRIDES,
                       LANG=language)
    for name in ("DISPLAY", "LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        environment.pop(name, None)
    return environment


def prepare_prefix(path, recorder):
    """The 64-bit prefix every case copies: made once, with documents opened by RECORDER
    rather than by a browser."""
    environment = dict(wine_environment(path), WINEARCH="win64")
    # Made once more: a server of the prefix made before, in this network namespace or another,
    # is ended first (it would hold the folder and its sockets), so the folder goes whole.
    # Once in many runs under load the first start of a new prefix ended at once with status 53;
    # that start is reported, and the prefix made anew once more.
    for attempt in (1, 2):
        subprocess.run(["wineserver", "-k"], env=environment, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        shutil.rmtree(path, ignore_errors=True)
        if os.path.exists(path):
            raise RuntimeError(f"{path} could not be removed")
        # Its words in a file: the services it starts would hold a pipe open.
        with tempfile.TemporaryFile() as out:
            status = subprocess.run([WINE64, "wineboot", "--init"],
                                    env=dict(environment, WINEDEBUG="err+all"),
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                    timeout=600).returncode
            if status == 0:
                break
            out.seek(0)
            said = out.read().decode("utf-8", "replace").strip()
        print(f"wineboot --init ended with status {status} ({attempt}. start); it said: "
              f"{said[-4000:] or 'nothing'}", flush=True)
        if attempt == 2:
            raise RuntimeError("the prefix could not be made")
    opener = f'"{windows_path(recorder)}" "%1"'
    for bits in ("64", "32"):
        for key, value in (("HKCR\\.html", "htmlfile"),
                           ("HKCR\\htmlfile\\shell\\open\\command", opener)):
            subprocess.run([WINE64, "reg", "add", key, "/ve", "/d", value, "/f", f"/reg:{bits}"],
                           env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120, check=True)
    subprocess.run(["wineserver", "-w"], env=environment, timeout=600)


def copy_prefix(prepared, target):
    """A copy of the prepared prefix that shares its system folders (hard links), so that it is
    made in a moment and takes no room; everything else is a file of its own."""
    subprocess.run(["cp", "-al", prepared, target], check=True)
    for root, folders, files in os.walk(target):
        relative = os.path.relpath(root, target).replace(os.sep, "/")
        if relative in SHARED_FOLDERS:
            folders[:] = []
            continue
        for name in files:
            path = os.path.join(root, name)
            if os.path.islink(path):
                continue
            copy = path + ".copy"
            shutil.copy2(path, copy)
            os.replace(copy, path)


class Session(WineSession):
    """A loader of the prefix whose registry queries that fail without saying the key is
    missing are asked again: once, in a long run under load, one such query failed for a key
    found a moment before, and an uninstaller seemed to have changed what it had not."""

    def run(self, *arguments, **options):
        for _ in range(3):
            result = super().run(*arguments, **options)
            if arguments[:2] != ("reg", "query") or result.returncode == 0 or \
                    "Unable to find" in result.stdout + result.stderr:
                return result
        return result


class Prefix:
    """A copy of the prepared 64-bit prefix in a temporary folder, with the loaders of both
    bitnesses, its display in LANGUAGE."""

    def __init__(self, prepared, folder, language="en_US.UTF-8"):
        self.folder = folder
        self.path = os.path.join(folder, "wine")
        copy_prefix(prepared, self.path)
        self.opened_record = os.path.join(folder, "opened.txt")
        self.environment = dict(wine_environment(self.path, language),
                                DMX_OPEN_RECORD=windows_path(self.opened_record))
        # One server for the case, ending a few seconds after its last program (the sessions
        # would keep it half a minute, and every wait for the programs to end with it).
        subprocess.run(["wineserver", "-p3"], env=self.environment)
        self.wine64 = Session(WINE64, self.path)
        self.wine32 = Session(WINE32, self.path)
        for session in (self.wine64, self.wine32):
            session.environment = dict(self.environment)

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def unix_path(self, windows):
        """The file of a C: path in this prefix."""
        assert windows[:3].upper() == "C:\\", windows
        return self.drive_c(*windows[3:].split("\\"))

    def profile(self):
        """Wine names the user's profile folder after the Unix user."""
        return next(n for n in os.listdir(self.drive_c("users")) if n != "Public")

    def run_setup(self, setup, *arguments, environment=None):
        """The setup's exit status; every program it starts has ended with it."""
        return self.wine32.run(windows_path(setup), *arguments, timeout=300,
                               environment=environment).returncode

    def uninstall(self, entry):
        """Runs the entry's quiet uninstall command line as the system would; once it has
        removed an installation, waits until its uninstaller has gone too (it goes after it has
        ended)."""
        program, rest = entry["QuietUninstallString"][1:].split('"', 1)
        status = self.wine32.run(program, *rest.split(), timeout=300).returncode
        if status == 0:
            uninstaller = self.unix_path(program)
            folder = os.path.dirname(uninstaller)
            # Its file goes first, then its folder, unless something else is in it.
            wait_until(lambda: not os.path.exists(uninstaller) and gone_or_not_empty(folder),
                       150)
        return status

    def wait_idle(self):
        subprocess.run(["wineserver", "-w"], env=self.environment, timeout=300)

    def tree(self, key, bits=64):
        """Every value below KEY in the registry view of BITS, or None when it is missing."""
        return self.wine64.registry_tree(key, f"/reg:{bits}")

    def value(self, key, name, bits=64):
        return values_of(self.tree(key, bits), key).get(name)

    def pending_renames(self):
        """What the system is to rename or delete at its next start, or None."""
        return self.value(SESSION_MANAGER, "PendingFileRenameOperations")

    def opened(self):
        """The documents the prefix was asked to open, in order."""
        if not os.path.exists(self.opened_record):
            return []
        with open(self.opened_record, encoding="utf-8-sig") as record:
            return [line.strip() for line in record if line.strip()]

    @contextlib.contextmanager
    def holding(self, holder, plugin):
        """While the block runs a program holds PLUGIN (a Windows path) as a host does; yields
        the file whose creation lets it go early, and the one it removes once it has."""
        held = os.path.join(self.folder, "held")
        release = os.path.join(self.folder, "release")
        for path in (held, release):
            if os.path.exists(path):
                os.remove(path)
        process = subprocess.Popen([WINE64, holder, plugin, windows_path(held),
                                    windows_path(release), "120"], env=self.environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            if not wait_until(lambda: os.path.exists(held) or process.poll() is not None, 60) \
                    or not os.path.exists(held):
                raise AssertionError(f"the holder did not open {plugin}")
            yield release, held
        finally:
            open(release, "w").close()
            process.wait(timeout=60)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.environment, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def gone_or_not_empty(folder):
    """Whether folder is gone or holds something; the folder may go while it is looked at."""
    try:
        return bool(os.listdir(folder))
    except FileNotFoundError:
        return True


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class Package:
    """Stages the builds' files in the folder STAGE and makes a setup of VERSION from them. The
    plug-ins and programs go in without their debug information, as script/package ships them
    (compressing that takes long). MADE: the setup is there already (made for the run)."""

    def __init__(self, options, stage, version, replace=None, extra_document=None, made=False):
        """REPLACE: {"64/Scenara.out.dll": path} puts another file in a plug-in's place."""
        self.version = version
        self.documents = {"LICENSE.txt": "licence\r\n",
                          GUIDES["en"]: f"<p>guide {version}</p>\r\n",
                          GUIDES["de"]: f"<p>Handbuch {version}</p>\r\n"}
        if extra_document:
            self.documents[extra_document] = "only in this version\r\n"
        programs = ["dmxhost.exe"]
        if os.path.exists(os.path.join(options.bin32, "dmxmon.exe")):
            programs.append("dmxmon.exe")
        self.tools = programs + sorted(os.listdir(options.samples32))
        self.setup = os.path.join(stage, f"dmx-output-plugins-{version}-setup.exe")
        if made:
            return
        for bits, bin_folder, triple in (("32", options.bin32, "i686"),
                                         ("64", options.bin64, "x86_64")):
            os.makedirs(os.path.join(stage, bits))
            for name in PLUGINS:
                target = os.path.join(stage, bits, name)
                if f"{bits}/{name}" in (replace or {}):
                    shutil.copy(replace[f"{bits}/{name}"], target)
                else:
                    stripped(triple, os.path.join(bin_folder, name), target)
        os.makedirs(os.path.join(stage, "docs"))
        for name, text in self.documents.items():
            with open(os.path.join(stage, "docs", name), "w", encoding="utf-8", newline="") as out:
                out.write(text)
        os.makedirs(os.path.join(stage, "tools"))
        for name in programs:
            stripped("i686", os.path.join(options.bin32, name), os.path.join(stage, "tools", name))
        for name in sorted(os.listdir(options.samples32)):
            shutil.copy(os.path.join(options.samples32, name), os.path.join(stage, "tools", name))
        # As the packaging runs it: from the top of the tree, the script named relative to it.
        subprocess.run(["makensis", "-V2", f"-DDMX_VERSION={version}",
                        f"-DDMX_STAGE32={stage}/32", f"-DDMX_STAGE64={stage}/64",
                        f"-DDMX_DOCS={stage}/docs", f"-DDMX_TOOLS={stage}/tools",
                        f"-DDMX_OUTFILE={self.setup}", "packaging/windows/dmx-output-plugins.nsi"],
                       cwd=options.source, check=True, stdout=subprocess.DEVNULL)

    def expected_files(self):
        """Every file the setup installs on 64-bit Windows, relative to its folder."""
        files = {"uninstall.exe", *self.documents, *(f"tools/{name}" for name in self.tools)}
        for bits in ("32", "64"):
            files |= {f"win{bits}/{name}" for name in PLUGINS}
        return files

    def watch(self):
        return "dmxmon.exe" in self.tools


# The setups most cases take, made once for the run: the current version, and an older one with
# a document of its own.
SHARED_PACKAGES = {"current": (None, None), "older": ("0.9.0", "Notes of 0.9.txt")}


def make_shared_packages(options):
    folder = options.prefix + "-packages"
    shutil.rmtree(folder, ignore_errors=True)
    for name, (version, extra) in SHARED_PACKAGES.items():
        Package(options, os.path.join(folder, name), version or options.version,
                extra_document=extra)


def shared_package(options, name):
    version, extra = SHARED_PACKAGES[name]
    return Package(options, os.path.join(options.prefix + "-packages", name),
                   version or options.version, extra_document=extra, made=True)


def stripped(triple, source, target):
    subprocess.run([f"{triple}-w64-mingw32-objcopy", "--strip-debug", source, target], check=True)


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


def left_keys(prefix, identifiers, branches):
    """Our keys that are still in any of the branches, in either registry view."""
    left = []
    for branch in branches:
        for key in identifiers.keys():
            for bits in (32, 64):
                if prefix.tree(f"{branch}\\{key}", bits) is not None:
                    left.append(f"{branch}\\{key} ({bits}-bit view)")
    return left


def start_menu(prefix, all_users):
    """The Start-menu folder of the mode (a Unix path)."""
    if all_users:
        base = prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")
    else:
        base = prefix.drive_c("users", prefix.profile(), "AppData", "Roaming", "Microsoft",
                              "Windows", "Start Menu", "Programs")
    return os.path.join(base, PRODUCT)


def left_behind(prefix, identifiers, folder, branches, kept=frozenset()):
    """What neither an uninstallation nor a setup that stopped may leave: the installation's
    FOLDER (a Unix path) with anything but the files KEPT, our keys in the classes BRANCHES, an
    uninstall entry, a Start-menu folder, anything for the next start of Windows."""
    left = []
    if kept:
        if files_below(folder) != set(kept):
            left.append(f"{folder} holds {sorted(files_below(folder))}, not only {sorted(kept)}")
    elif os.path.exists(folder):
        left.append(f"{folder} with {sorted(files_below(folder))}")
    left += left_keys(prefix, identifiers, branches)
    left += [f"uninstall entry: {e}" for e in uninstall_entries(prefix)]
    for all_users in (True, False):
        if os.path.exists(start_menu(prefix, all_users)):
            left.append(f"the Start-menu folder {start_menu(prefix, all_users)}")
    if prefix.pending_renames() is not None:
        left.append(f"for the next start of Windows: {prefix.pending_renames()}")
    return left


def check_entry(entry, version, folder, language="en"):
    if entry is None:
        return ["no uninstall entry"]
    expected = {"DisplayName": PRODUCT, "DisplayVersion": version, "Publisher": PUBLISHER,
                "InstallLocation": folder,
                "UninstallString": f'"{folder}\\uninstall.exe"',
                "QuietUninstallString": f'"{folder}\\uninstall.exe" /S',
                "DisplayIcon": f"{folder}\\uninstall.exe,0",
                "NoModify": "0x1", "NoRepair": "0x1", "Language": LANGUAGE_IDS[language]}
    failures = [f"uninstall entry {name} is {entry.get(name)!r}, not {value!r}"
                for name, value in expected.items() if entry.get(name) != value]
    size = entry.get("EstimatedSize", "")
    if not size.startswith("0x") or int(size, 16) < 100:
        failures.append(f"uninstall entry EstimatedSize is {size!r}")
    return failures


def check_files(prefix, folder_windows, package):
    failures = []
    folder = prefix.unix_path(folder_windows)
    found = files_below(folder) if os.path.isdir(folder) else set()
    if found != package.expected_files():
        failures.append(f"files in {folder_windows}: {sorted(found)}, not "
                        f"{sorted(package.expected_files())}")
    for name, text in package.documents.items():
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, encoding="utf-8", newline="") as document:
                if document.read() != text:
                    failures.append(f"{name} is not the one of version {package.version}")
    return failures


def read_link(path):
    """The target, working folder and arguments of a shell link file."""
    with open(path, "rb") as link:
        data = link.read()
    flags = struct.unpack_from("<I", data, 20)[0]
    offset = 76
    if flags & 0x1:  # an item list
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & 0x2:  # link information, with the local path
        size, header = struct.unpack_from("<II", data, offset)
        local = struct.unpack_from("<I", data, offset + 16)[0]
        end = data.index(b"\0", offset + local)
        target = data[offset + local:end].decode("latin-1")
        offset += size
    strings = {}
    for bit, name in ((0x4, "description"), (0x8, "relative"), (0x10, "folder"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, offset)[0]
            width = 2 if flags & 0x80 else 1
            raw = data[offset + 2:offset + 2 + count * width]
            # Some writers count the closing zero.
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            offset += 2 + count * width
    return {"target": target, "folder": strings.get("folder", ""),
            "arguments": strings.get("arguments", "")}


def check_start_menu(prefix, all_users, installed, language, watch):
    """The Start-menu folder holds the entries of LANGUAGE, each starting its file of the
    installation (a Windows path), the samples in its tools folder."""
    folder = start_menu(prefix, all_users)
    expected = {name: f"{installed}\\{target}" for name, target in LINKS[language].items()
                if watch or "watch" not in target}
    found = sorted(n for n in os.listdir(folder)) if os.path.isdir(folder) else []
    if found != sorted(f"{name}.lnk" for name in expected):
        return [f"Start menu {folder}: {found}, not {sorted(expected)}"]
    failures = []
    for name, target in expected.items():
        link = read_link(os.path.join(folder, f"{name}.lnk"))
        if (link["target"] or "").lower() != target.lower() or link["arguments"]:
            failures.append(f"the entry {name!r} starts {link}, not {target}")
        if "\\tools\\" in target and link["folder"].lower() != f"{installed}\\tools".lower():
            failures.append(f"the entry {name!r} starts in {link['folder']!r}")
    return failures


def setup_log(prefix):
    """The texts of the setup's log files in the prefix."""
    return [open(os.path.join(root, name), encoding="cp1252").read()
            for root, _, names in os.walk(prefix.drive_c("users")) for name in names
            if name == f"{PRODUCT} setup.log"]


def normalised(transcript, version):
    """A pilot's transcript as the expected pages write it: the version and the disk's sizes in
    words of their own."""
    text = transcript.replace(version, "{version}")
    return re.sub(r"\d+(\.\d+)? [KMGT]B\b", "SIZE", text)


def run_pilot(prefix, display_name, pilot, steps, program, *arguments):
    """Goes through PROGRAM's windows by STEPS (lines of the pilot's plan) on the display, the
    pilot and the program on a desktop of their own; the pilot's transcript and status."""
    plan = os.path.join(prefix.folder, "plan.txt")
    transcript = os.path.join(prefix.folder, "transcript.txt")
    with open(plan, "w", encoding="utf-8", newline="\r\n") as out:
        out.write("\n".join(steps) + "\n")
    if os.path.exists(transcript):
        os.remove(transcript)
    environment = dict(prefix.environment, DISPLAY=display_name)
    environment["WINEDEBUG"] = desktop_errors(environment)
    # The desktop's status is not the pilot's: that is in the transcript.
    with tempfile.TemporaryFile() as out:
        desktop = subprocess.run([WINE64, "explorer", "/desktop=dmx-setup,1024x768",
                                  windows_path(pilot), windows_path(plan), windows_path(transcript),
                                  program, *arguments],
                                 env=environment, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.STDOUT, timeout=600)
        if not os.path.exists(transcript):
            out.seek(0)
            said = out.read().decode("utf-8", "replace").strip()
            return (f"the pilot wrote no transcript; the desktop ended with status "
                    f"{desktop.returncode} and said: {said or 'nothing'}"), False
    with open(transcript, encoding="utf-8") as text:
        written = text.read()
    return written, "== failed" not in written
