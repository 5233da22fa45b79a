"""Running Windows programs of a build under Wine, in the build's own prefix, from a test."""

import itertools
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# Each session marks the programs it starts, and so the programs they start, with a value of its
# own in their environment, so that what a test left running can be found and ended.
_sessions = itertools.count(1)


class WineSession:
    """One Wine prefix and the loader of one bitness (for Wine's own programs: regsvr32, reg,
    cscript, which the 32-bit loader would otherwise start as 32-bit programs)."""

    def __init__(self, loader, prefix):
        self.loader = loader
        self.prefix = os.path.abspath(prefix)
        self.mark = f"{os.getpid()}.{next(_sessions)}"
        self.environment = dict(os.environ, WINEPREFIX=prefix,
                                WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                                WINEDLLOVERRIDES="mscoree,mshtml=", DMX_TEST_SESSION=self.mark)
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

    def end_programs(self):
        """Ends every program this session started that is still running (and what they
        started): after a time-out nothing of the test is left to disturb the next one. What
        could not be ended is returned."""
        return end_programs(self.prefix, self.mark)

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
        # reg answers a missing key with status 1; any other failure is reg's own, and taken
        # for a missing key it would make a test report the key's absence.
        if result.returncode == 1:
            return None
        if result.returncode != 0:
            raise RuntimeError(f"reg query {key} failed with status {result.returncode}: "
                               f"{result.stdout.strip()} {result.stderr.strip()}")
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


class Display:
    """An Xvfb of its own, on a display number it picks itself. Windows drawn there appear on
    nobody's screen. The server keeps its screen in a file too (-fbdir), so a test that gives up
    can keep a picture of what was shown.

    Without -noreset the server starts over each time its last client leaves, as each Wine
    desktop does when its program ends; a program that connects while it does so is accepted
    but never answered, and waits for the display for ever."""

    def __init__(self):
        self._screen_folder = tempfile.mkdtemp(prefix="display-")
        reader, writer = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp", "-noreset", "-fbdir",
             self._screen_folder, "-screen", "0", "1024x768x24"],
            pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as number:
            self.name = ":" + number.readline().strip()

    def save_picture(self, png_path):
        """The screen as it is now, as a PNG file; False when there is none to read."""
        screen = os.path.join(self._screen_folder, "Xvfb_screen0")
        try:
            with open(screen, "rb") as source:
                width, height, rows = xwd_rows(source.read())
        except (OSError, ValueError, struct.error):
            return False
        os.makedirs(os.path.dirname(os.path.abspath(png_path)), exist_ok=True)
        write_png(png_path, width, height, rows)
        return True

    def stop(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self._screen_folder, ignore_errors=True)


def start_display():
    return Display()


def desktop_errors(environment):
    """WINEDEBUG of ENVIRONMENT with the desktop's own errors let through: a desktop that
    cannot be made ends with status 1, and says why only on that channel."""
    setting = environment.get("WINEDEBUG", "-all")
    return f"{setting},err+explorer" if setting else "err+explorer"


def xwd_rows(data):
    """Width, height and RGB rows of a 32-bit true-colour X window dump, as Xvfb keeps its
    screen."""
    fields = struct.unpack_from(">25I", data, 0)
    header_size, width, height, byte_order = fields[0], fields[4], fields[5], fields[7]
    bits, line_bytes, colours = fields[11], fields[12], fields[19]
    masks = fields[14:17]
    if bits != 32:
        raise ValueError("not a 32-bit screen")
    offset = header_size + 12 * colours
    order = "<" if byte_order == 0 else ">"
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    rows = []
    for y in range(height):
        pixels = struct.unpack_from(f"{order}{width}I", data, offset + y * line_bytes)
        rows.append(bytes(component for pixel in pixels for component in
                          ((pixel & masks[0]) >> shifts[0], (pixel & masks[1]) >> shifts[1],
                           (pixel & masks[2]) >> shifts[2])))
    return width, height, rows


def write_png(path, width, height, rows):
    """RGB rows (3 bytes a pixel) as a PNG file."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(b"".join(b"\0" + row for row in rows), 6)))
        out.write(chunk(b"IEND", b""))


def wine_programs(prefix, mark=None):
    """The running programs of the prefix as [(process id, command line)], those a session with
    `mark` started only when it is given. A program that has ended but is not yet reaped is no
    longer one."""
    wanted = [b"WINEPREFIX=" + os.path.abspath(prefix).encode()]
    if mark is not None:
        wanted.append(b"DMX_TEST_SESSION=" + mark.encode())
    programs = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                variables = environ.read().split(b"\0")
            if not all(variable in variables for variable in wanted):
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
            with open(f"/proc/{entry}/stat", "rb") as stat:
                state = stat.read().rsplit(b")", 1)[1].split()[0]
        except (OSError, IndexError):
            continue
        if state not in (b"Z", b"X"):
            programs.append((int(entry), command))
    return programs


def end_programs(prefix, mark, seconds=10):
    """Ends, by process id, the programs of the prefix that the session with `mark` started, and
    waits until they have gone (a killed process takes a moment to end); what is left after
    `seconds` is returned."""
    deadline = time.monotonic() + seconds
    while True:
        left = wine_programs(prefix, mark=mark)
        if not left or time.monotonic() > deadline:
            return left
        for pid, _ in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.05)


def describe_screens(prefix, display=None, picture=None):
    """What a window test saw when it gave up, as lines to print: what the desktop keeper
    (wine_desktop) finds on every desktop of the prefix, with its log, the prefix's running
    programs, and a picture of the test's display, saved to `picture` (a PNG file)."""
    prefix = os.path.abspath(prefix)
    request = prefix + ".keeper.report"
    lines = []
    with open(request, "w", encoding="ascii"):
        pass
    deadline = time.monotonic() + 10
    while os.path.exists(request) and time.monotonic() < deadline:
        time.sleep(0.05)
    if os.path.exists(request):
        os.remove(request)
        lines.append("the desktop keeper did not answer within 10 s")
    try:
        with open(prefix + ".keeper.log", encoding="utf-8", errors="replace") as log:
            lines += ["the desktop keeper's log:"] + ["  " + line.rstrip() for line in log]
    except OSError as error:
        lines.append(f"no log of the desktop keeper: {error}")
    lines.append("the programs of the prefix:")
    lines += [f"  {pid} {command}" for pid, command in wine_programs(prefix)]
    if display is not None and picture is not None:
        if display.save_picture(picture):
            lines.append(f"the display as it was: {picture}")
        else:
            lines.append("no picture of the display")
    return lines


def failure_picture(prefix, name):
    """Where the picture of a failed window test goes: beside the build's screenshots."""
    return os.path.join(os.path.dirname(os.path.abspath(prefix)), "screenshots",
                        f"failed-{name}.png")


def copy_prefix(prefix, mark):
    """A copy of the Wine prefix PREFIX beside it (hard links, the registry files copied), for a
    server of its own; its path ends with MARK."""
    copy = f"{prefix}-{mark}-{os.getpid()}"
    shutil.rmtree(copy, ignore_errors=True)
    subprocess.run(["cp", "-al", prefix, copy], check=True)
    # The server writes these; the others are only read once the prefix is made.
    for name in os.listdir(copy):
        path = os.path.join(copy, name)
        if name.endswith(".reg"):
            os.unlink(path)
            shutil.copy2(os.path.join(prefix, name), path)
        elif name == "wineserver":
            os.unlink(path)
    return copy


# The status of a test that could not run here.
SKIPPED = 77


def run_again_inside(namespaces, what, inside, script):
    """Runs SCRIPT (the calling program) again with this program's arguments in new namespaces
    (unshare's options, such as --net; owned by a user namespace of their own when not run as
    root), with INSIDE=1 in its environment; its status. When WHAT (the namespaces in words)
    cannot be made: SKIPPED, after the line "skipped: REASON"."""
    command = ["unshare", *namespaces]
    if os.geteuid() != 0:
        command.append("--map-root-user")
    probe = subprocess.run(command + ["true"], stderr=subprocess.PIPE)
    if probe.returncode != 0:
        print(f"skipped: cannot make {what}: " + probe.stderr.decode(errors="replace").strip())
        return SKIPPED
    return subprocess.run(command + [sys.executable, os.path.abspath(script), *sys.argv[1:]],
                          env=dict(os.environ, **{inside: "1"})).returncode


def remove_prefix_copy(copy, environment):
    """Ends the copy's server and its programs, then removes the copy."""
    for ending in ("-k", "-w"):
        subprocess.run(["wineserver", ending], env=dict(environment, WINEPREFIX=copy),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(copy, ignore_errors=True)
    if os.path.exists(copy + ".lock"):
        os.unlink(copy + ".lock")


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
