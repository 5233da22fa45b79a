"""Running Windows programs of a build under Wine, in the build's own prefix, from a test."""

import os
import subprocess
import tempfile


class WineSession:
    """One Wine prefix and the loader of one bitness (for Wine's own programs: regsvr32, reg,
    cscript, which the 32-bit loader would otherwise start as 32-bit programs)."""

    def __init__(self, loader, prefix):
        self.loader = loader
        self.environment = dict(os.environ, WINEPREFIX=prefix,
                                WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                                WINEDLLOVERRIDES="mscoree,mshtml=")
        # One server for the whole test: a Wine program starts in a tenth of a second then,
        # rather than in one or more.
        subprocess.run(["wineserver", "-p30"], env=self.environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def run(self, *arguments, timeout=120, environment=None):
        """Runs a program to its end. Its output goes through files, not pipes: the helper
        processes Wine starts beside it would hold a pipe open long after it ended."""
        env = dict(self.environment, **(environment or {}))
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            completed = subprocess.run([self.loader, *arguments], env=env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL, timeout=timeout)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(completed.args, completed.returncode,
                                               out.read().decode("utf-8", "replace"),
                                               err.read().decode("utf-8", "replace"))

    def registry_values(self, wanted, scratch_folder):
        """The values [(key, name)] (name "" for the default) as {(key, name): text or None},
        read by one script host process."""
        request = os.path.join(scratch_folder, "registry_request.txt")
        with open(request, "w", encoding="ascii", newline="\r\n") as out:
            for key, name in wanted:
                out.write(f"{key}|{name}\n")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_registry.vbs")
        result = self.run("cscript", "//nologo", windows_path(script), windows_path(request))
        values = {}
        for raw in result.stdout.splitlines():
            parts = raw.rstrip("\r").split("|", 2)
            if len(parts) == 3:
                values[(parts[0], parts[1])] = None if parts[2] == "<missing>" else parts[2]
        return values

    def registry_tree(self, key, *options):
        """Every value below `key` as {(key path, value name): text}; None when the key is
        missing. The default value's name is "". `options` go to reg query (/reg:32)."""
        result = self.run("reg", "query", key, "/s", *options)
        if result.returncode != 0:
            return None
        values = {}
        current = None
        for raw in result.stdout.splitlines():
            line = raw.rstrip("\r")
            if line.startswith("HKEY_"):
                current = line.strip()
                values.setdefault((current, None), None)
            elif line.startswith("    ") and current is not None:
                parts = line.strip().split("    ")
                if len(parts) >= 2 and parts[1].startswith("REG_"):
                    name = "" if parts[0] == "(Default)" else parts[0]
                    values[(current, name)] = parts[2] if len(parts) > 2 else ""
        return values


def start_display():
    """An Xvfb of its own, on a display number it picks itself: (process, DISPLAY value). Windows
    drawn there appear on nobody's screen.

    Without -noreset the server starts over each time its last client leaves, as each Wine
    desktop does when its program ends; a program that connects while it does so is accepted
    but never answered, and waits for the display for ever."""
    reader, writer = os.pipe()
    display = subprocess.Popen(
        ["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp", "-noreset", "-screen", "0",
         "1024x768x24"],
        pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writer)
    with os.fdopen(reader) as number:
        return display, ":" + number.readline().strip()


def windows_path(path):
    """The path as Wine's Z: drive shows a Unix path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def idl_identifiers(idl_path):
    """The library, interface and class identifiers of a type library source, in that order."""
    identifiers = []
    with open(idl_path, encoding="utf-8") as source:
        for line in source:
            line = line.strip()
            if line.startswith("uuid("):
                identifiers.append("{" + line[5:line.index(")")].upper() + "}")
    return identifiers
