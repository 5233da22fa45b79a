#!/usr/bin/env python3
"""Runs each NAME.script of this folder through the reference host and compares what it prints
with NAME.expected, line by line: on Linux through dmxhost (a cross build's under its emulator),
on Windows through dmxhost.exe under Wine, so every host is held to the same lines.

A script's header comments say what it needs:
  # plugin: FILE             the plug-in to register first (FILE.so / FILE.dll): its copy beside
                           the simulated machine's files, so the card plug-in meets that
                           machine (an empty one unless sim: says otherwise)
  # progid: PROGID           the class to run the script against
  # setting: SECTION KEY=VALUE   a stored setting of the host title "Script Host" beforehand
  # sim: FILE.ini            the simulated machine (DMXSIM_CONFIG), with its record in a file
                             of its own (DMXSIM_RECORD), which @until watches
  # windows: yes             a message box appears (on Windows: run under a virtual display)
  # status: N                the host's exit status when it is not 0; with NAME.stderr beside
                             it, each line of that file is a line of what the host said
                             ({bits} standing for the host's bitness)
  # system: windows          the script is for the Windows host alone (what it tries exists
                             only there)
  # beside: LIBRARY...       (Windows) the plug-in runs from a folder of its own with the
                             firmware and only these port libraries beside it: dlportio, inpout
                             (inpout32.dll or inpoutx64.dll, by the host's bitness)
  # trace: yes               the plug-in traces what it reports (DMXOUT_TRACE)
In NAME.expected, NAME.stderr and NAME.summary, {inpout} stands for the file name of that
port library, and in NAME.stderr {folder} for the folder the plug-in runs from.
Without a plugin line nothing is registered. Registering and unregistering must say which class
they registered from which file.
With NAME.summary beside it, what the simulated machine's interfaces received at the end
(DMXSIM_SUMMARY) must be that text too, where {n} stands for any count (of ticks, say).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
APPLICATION = "Script Host"
# Seconds a host run may take before the case is given up.
TIME_LIMIT = 120

sys.path.insert(0, os.path.join(HERE, "..", "win32_com"))
from wine_session import (WineSession, describe_screens, desktop_errors, failure_picture,  # noqa
                          start_display)


def header(path):
    fields = {"setting": [], "windows": "no", "status": "0"}
    with open(path, encoding="utf-8") as script:
        for line in script:
            if not line.startswith("# ") or ":" not in line:
                continue
            key, value = line[2:].split(":", 1)
            key, value = key.strip(), value.strip()
            if key == "setting":
                section, assignment = value.rsplit(" ", 1)
                fields["setting"].append((section, *assignment.split("=", 1)))
            elif key in ("plugin", "progid", "sim", "windows", "status", "system", "beside",
                         "trace"):
                fields[key] = value
    return fields


def run_to_files(command, environment, timeout=TIME_LIMIT):
    """Output through files: Wine's helper processes would hold a pipe open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, env=environment, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return (status, out.read().decode("utf-8", "replace").replace("\r\n", "\n"),
                err.read().decode("utf-8", "replace"))


class LinuxHost:
    def __init__(self, options, scratch):
        self.bin = options.bin
        self.emulator = options.emulator.split() if options.emulator else []
        self.display = None  # boxes are printed here, never drawn
        self.environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                                XDG_DATA_HOME=os.path.join(scratch, "data"))

    def store(self, section, key, value):
        folder = os.path.join(self.environment["XDG_CONFIG_HOME"], "dmx-output-plugins")
        os.makedirs(folder, exist_ok=True)
        name = urllib.parse.quote(APPLICATION, safe="") + ".ini"
        with open(os.path.join(folder, name), "a", encoding="utf-8") as file:
            file.write(f"[{section}]\n{key}={value}\n")

    def path(self, path):
        return path

    def host(self, *arguments, environment, windows=True):
        return run_to_files([*self.emulator, os.path.join(self.bin, "dmxhost"), *arguments],
                            dict(self.environment, **environment))

    def plugin(self, name, folder):
        return os.path.join(folder, name + ".so")

    def registered_path(self, plugin):
        return os.path.realpath(plugin)

    def describe(self, name):
        return []

    def finish(self):
        pass


class WindowsHost:
    def __init__(self, options, scratch):
        self.bin = options.bin
        self.loader = options.loader
        self.prefix = options.prefix
        self.session = WineSession(options.loader, options.prefix)
        self.environment = dict(self.session.environment)
        self.display = None  # the virtual display, once one is needed
        self.stored = []

    def store(self, section, key, value):
        settings = "HKCU\\Software\\VB and VBA Program Settings\\" + APPLICATION
        self.stored.append(settings)
        run_to_files([self.loader, "reg", "add", settings + "\\" + section, "/v", key,
                      "/d", value, "/f"], self.environment)

    def path(self, path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def needs_windows(self):
        """A display of our own for the boxes, so nothing is drawn on anybody's screen."""
        if self.display is None:
            self.display = start_display()
            self.environment["DISPLAY"] = self.display.name

    def host(self, *arguments, environment, windows=True):
        """WINDOWS: the program may show windows (a registration shows none, and runs without
        a desktop of its own, so its status is its own)."""
        program = [self.loader, os.path.join(self.bin, "dmxhost.exe")]
        environment = dict(self.environment, **environment)
        if self.display is not None and windows:
            # A desktop of its own on that display: the prefix's default desktop may have been
            # started without one. (Its status is the desktop's, not the host's; a desktop that
            # cannot be made says why in Wine's words.)
            program = [self.loader, "explorer", "/desktop=dmxhost-scripts,1024x768",
                       self.path(program[1])]
            environment["WINEDEBUG"] = desktop_errors(environment)
        return run_to_files([*program, *arguments], environment)

    def plugin(self, name, folder):
        return self.path(os.path.join(folder, name + ".dll"))

    def registered_path(self, plugin):
        return plugin

    def describe(self, name):
        """What the desktops held when the case failed (with boxes and dialogs up), and what
        is left of it ended."""
        if self.display is None:
            return []
        lines = describe_screens(self.prefix, self.display,
                                 failure_picture(self.prefix, "host-script-" + name))
        self.session.end_programs()
        return lines

    def finish(self):
        for settings in set(self.stored):
            run_to_files([self.loader, "reg", "delete", settings, "/f"], self.environment)
        if self.display is not None:
            self.display.stop()


def inpout_library(bits):
    return "inpoutx64.dll" if bits == "64" else "inpout32.dll"


def plugin_folder(options, libraries, scratch):
    """A folder with the card plug-in, the simulated machine's library and firmware, and of the
    port libraries only `libraries`."""
    folder = os.path.join(scratch, "plugin")
    os.makedirs(folder)
    files = {"dlportio": "dlportio.dll", "inpout": inpout_library(options.bits)}
    for name in ["Veltrano.out.dll", "dmxsim.dll", "VTHDMX12.BIN", "VTHDMX16.BIN",
                 "VTHDMX17.BIN"] + [files[library] for library in libraries]:
        shutil.copy(os.path.join(options.sim, name), folder)
    return folder


def substituted(text, options, folder):
    return text.replace("{bits}", options.bits).replace(
        "{inpout}", inpout_library(options.bits)).replace("{folder}", folder)


def registration(system, command, plugin, progid):
    """Registers or unregisters the plug-in; what went wrong, or None. The host must say which
    class it registered from which file."""
    status, out, err = system.host(command, plugin, environment={}, windows=False)
    said = f"{command}ed {progid} from {system.registered_path(plugin)}"
    if status != 0 or out.splitlines() != [said]:
        return f"{command} {plugin}: status {status}, said {out.strip()!r} not {said!r}: " \
               f"{err.strip()}"
    return None


# What run_case returns for a script of the other system.
SKIPPED = "skipped"


def run_case(name, system, options, scratch):
    """Runs the script NAME; what went wrong, SKIPPED, or None."""
    script = os.path.join(HERE, name + ".script")
    fields = header(script)
    if fields.get("system", options.system) != options.system:
        print(f"skip {name}: for the {fields['system']} host only")
        return SKIPPED
    for section, key, value in fields["setting"]:
        system.store(section, key, value)
    environment = {}
    if fields.get("trace") == "yes":
        environment["DMXOUT_TRACE"] = "1"
    if "sim" in fields:
        environment["DMXSIM_CONFIG"] = system.path(os.path.join(HERE, fields["sim"]))
        environment["DMXSIM_RECORD"] = system.path(os.path.join(scratch, "record.txt"))
    summary_expected = os.path.join(HERE, name + ".summary")
    summary = os.path.join(scratch, "summary.txt")
    if os.path.exists(summary_expected):
        environment["DMXSIM_SUMMARY"] = system.path(summary)
    if fields["windows"] == "yes" and options.system == "windows":
        system.needs_windows()
    folder = options.sim
    if "beside" in fields:
        folder = plugin_folder(options, fields["beside"].split(), scratch)
    plugin = system.plugin(fields["plugin"], folder) if "plugin" in fields else None
    if plugin is not None:
        wrong = registration(system, "register", plugin, fields["progid"])
        if wrong:
            return f"{name}: {wrong}"
    status, out, err = system.host("run", fields["progid"], system.path(script),
                                   environment=environment)
    if plugin is not None:
        wrong = registration(system, "unregister", plugin, fields["progid"])
        if wrong:
            return f"{name}: {wrong}"
    shown_folder = system.path(folder)
    with open(os.path.join(HERE, name + ".expected"), encoding="utf-8") as expected:
        want = substituted(expected.read(), options, shown_folder).splitlines()
    got = out.splitlines()
    said_expected = os.path.join(HERE, name + ".stderr")
    said_wrong = []
    if os.path.exists(said_expected):
        with open(said_expected, encoding="utf-8") as expected:
            said = err.replace("\r\n", "\n").splitlines()
            said_wrong = [line for line in
                          substituted(expected.read(), options, shown_folder).splitlines()
                          if line not in said]
    failed = (status != int(fields["status"]) and system.display is None) or \
        (fields["status"] == "0" and "dmxhost:" in err)
    if failed or got != want or said_wrong:
        return (f"{name}: status {status}\n  expected:\n    " + "\n    ".join(want) +
                "\n  printed:\n    " + "\n    ".join(got) +
                ("\n  stderr:\n    " + err.strip() if err.strip() else "") +
                "".join("\n  not said: " + line for line in said_wrong))
    if os.path.exists(summary_expected):
        with open(summary_expected, encoding="utf-8") as expected:
            want = substituted(expected.read(), options, shown_folder).splitlines()
        got = []
        if os.path.exists(summary):
            with open(summary, encoding="utf-8", errors="replace") as printed:
                got = printed.read().replace("\r\n", "\n").splitlines()
        if len(got) != len(want) or not all(
                re.fullmatch(re.escape(line).replace(r"\{n\}", r"\d+"), text)
                for line, text in zip(want, got)):
            return (f"{name}: the simulated machine received\n    " + "\n    ".join(got) +
                    "\n  not\n    " + "\n    ".join(want))
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--system", required=True, choices=["linux", "windows"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--sim", required=True, help="the simulated machine's folder")
    parser.add_argument("--loader", help="Windows: Wine's loader of the build's bitness")
    parser.add_argument("--prefix", help="Windows: the build's Wine prefix")
    parser.add_argument("--bits", default="64", help="the host's bitness")
    parser.add_argument("--emulator", help="Linux: the command that runs the build's programs "
                        "(qemu-aarch64 -L /usr/aarch64-linux-gnu for an arm64 build)")
    parser.add_argument("scripts", nargs="*", help="names of scripts (default: all)")
    options = parser.parse_args()
    names = options.scripts or sorted(f[:-7] for f in os.listdir(HERE) if f.endswith(".script"))
    failures = []
    for name in names:
        scratch = tempfile.mkdtemp(prefix="host-script-")
        system = (LinuxHost if options.system == "linux" else WindowsHost)(options, scratch)
        wrong = None
        try:
            wrong = run_case(name, system, options, scratch)
        except subprocess.TimeoutExpired as error:
            wrong = f"{name}: {' '.join(error.cmd)} did not end within {error.timeout} s"
        finally:
            if wrong:
                wrong = "\n  ".join([wrong, *system.describe(name)])
            system.finish()
            shutil.rmtree(scratch, ignore_errors=True)
        if wrong == SKIPPED:
            continue
        if wrong:
            failures.append(wrong)
        else:
            print(f"ok {name}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
