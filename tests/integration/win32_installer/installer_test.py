#!/usr/bin/env python3
"""The Windows setup and its uninstaller, made here with makensis from the builds' files and run
under Wine, each case in a copy of a 64-bit prefix prepared once for the run:

  prepare          makes that prefix, and the setups most cases take
  all-users        silently: the files, the entry, the Start menu, the classes of both
                   bitnesses, both script hosts, a frame on loopback; the uninstaller stops while
                   a program holds a plug-in, changing nothing, then removes all but the maker's
                   file a user put beside the plug-ins, leaving nothing for a restart of Windows
  upgrade          an older version into a folder of the user's choice; the current one refuses
                   a folder whose paths would be too long and stops while a program holds a
                   plug-in, both before the older one is touched; then it replaces it in place
  current-user     in German (/LANG=de): the user's folders, classes and Start menu; the
                   uninstaller's message in German; its own file, held for a while after it
                   has ended, goes once it is free
  failed-registration
                   a plug-in that cannot be loaded: the setup stops, says why, leaves nothing
  unusable-folders every folder that cannot be used is refused before anything changes, with
                   exit code 6 and its reason in the log; one at the length limit is taken
  killed-setup     a setup stopped while it registers leaves an entry whose uninstaller removes
                   it all; a new setup after another stopped one repairs it
  start-menu       every entry's command, in a network of its own: the guides open, the network
                   sample's frames reach dmxmon.exe and the Linux side, the card sample says what
                   it did on the simulated machine and which files it needs without them
  pages-en, pages-de
                   the pages driven as a person does them, the display in the other language
                   and the setup's language chosen on the first page, a folder refused on its
                   page, the guide opened or not; in German the setup again, stopped while a
                   program holds a plug-in; the uninstaller from the Start menu, asking while a
                   program holds a plug-in (Retry in English, Cancel and again in German);
                   every page's text is that of pages.LANGUAGE.expected

installer_test.py prepare|CASE --prefix DIR --source DIR --build32 DIR --bin64 DIR
                  --test-bin DIR --version X.Y.Z [--receiver ADDRESS]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from setup_fixtures import (  # noqa: E402
                            GUIDES, HERE, LINKS, PLUGINS, PRODUCT, PROGIDS, Identifiers,
                            Package, Prefix, make_shared_packages, shared_package, check_entry, check_files, check_start_menu,
                            entry_of, files_below, left_behind, normalised, prepare_prefix,
                            read_link, run_pilot, setup_log, start_display, start_menu,
                            uninstall_entries, wait_until, windows_path)
sys.path.insert(0, os.path.join(HERE, "..", "win32_com"))
from udp_receiver import Receiver  # noqa: E402
from wine_session import desktop_errors, wine_programs  # noqa: E402

SETTINGS = "HKCU\\Software\\VB and VBA Program Settings"
TEST_SETTINGS = SETTINGS + "\\Installer test\\Plugins"
SAMPLE_SETTINGS = SETTINGS + "\\DMX output plug-ins sample\\Plugins"
ALL_USERS_FOLDER = f"C:\\Program Files\\{PRODUCT}"
EXIT_IN_USE = 3
EXIT_REGISTRATION = 4
EXIT_FOLDER = 6
SKIP = 77


def settings(prefix):
    return prefix.value(f"{TEST_SETTINGS}\\Scenara.out", "RemoteHost")


def write_settings(prefix, receiver):
    prefix.wine64.run("reg", "add", f"{TEST_SETTINGS}\\Scenara.out", "/v", "RemoteHost", "/d",
                      receiver, "/f")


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


def check_script_hosts(prefix, receiver_address):
    """Each bitness's script host creates both classes, and its network plug-in's frame
    arrives here."""
    failures = []
    for bits, session in ((32, prefix.wine32), (64, prefix.wine64)):
        for progid in PROGIDS:
            seen = session.run("cscript", "//nologo", windows_path(os.path.join(HERE, "..",
                               "win32_com", "visible.vbs")), progid)
            if seen.returncode != 0:
                failures.append(f"the {bits}-bit script host cannot create {progid}: "
                                f"status {seen.returncode} {seen.stdout.strip()}")
        receiver = Receiver(receiver_address)
        try:
            sent = session.run("cscript", "//nologo", windows_path(os.path.join(HERE, "frame.vbs")),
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


def installed_state(prefix, identifiers, folder, root, all_users):
    """What an uninstallation that changes nothing leaves as it was."""
    return (files_below(prefix.unix_path(folder)), entry_of(prefix, root),
            left_keys_present(prefix, identifiers, root),
            sorted(os.listdir(start_menu(prefix, all_users)))
            if os.path.isdir(start_menu(prefix, all_users)) else [])


def left_keys_present(prefix, identifiers, root):
    return [key for key in identifiers.keys()
            if prefix.tree(f"{root}\\Software\\Classes\\{key}") is not None]


def check_uninstall_while_held(options, prefix, identifiers, folder, root, all_users, message):
    """While a program holds a plug-in, the silent uninstaller stops with the in-use status,
    changes nothing and names the file in its log, in the words MESSAGE begins with."""
    plugin = f"{folder}\\win64\\Scenara.out.dll"
    before = installed_state(prefix, identifiers, folder, root, all_users)
    with prefix.holding(options.holder, plugin):
        status = prefix.uninstall(entry_of(prefix, root))
    failures = []
    if status != EXIT_IN_USE:
        failures.append(f"the uninstaller ended with status {status} while {plugin} was held, "
                        f"not {EXIT_IN_USE}")
    if not any(message in text and plugin in text for text in setup_log(prefix)):
        failures.append(f"the log does not say {message!r} with {plugin}: {setup_log(prefix)}")
    after = installed_state(prefix, identifiers, folder, root, all_users)
    if after != before:
        failures.append(f"the uninstaller that stopped changed {before} into {after}")
    if prefix.pending_renames() is not None:
        failures.append(f"for the next start of Windows: {prefix.pending_renames()}")
    return failures


def case_all_users(options, folder, prefix, identifiers):
    package = shared_package(options, "current")
    write_settings(prefix, options.receiver)
    status = prefix.run_setup(package.setup, "/S")
    if status != 0:
        return [f"the setup ended with status {status}"]
    entry = entry_of(prefix, "HKLM")
    failures = check_entry(entry, options.version, ALL_USERS_FOLDER)
    failures += check_files(prefix, ALL_USERS_FOLDER, package)
    failures += check_start_menu(prefix, True, ALL_USERS_FOLDER, "en", package.watch())
    failures += check_class_registration(prefix, identifiers, "HKLM\\Software\\Classes",
                                         ALL_USERS_FOLDER)
    failures += check_script_hosts(prefix, options.receiver)
    if failures:
        return failures

    failures += check_uninstall_while_held(options, prefix, identifiers, ALL_USERS_FOLDER, "HKLM",
                                           True, "These plug-ins are in use by a program")
    # The interface maker's library, which a user put beside the plug-ins.
    maker = os.path.join(prefix.unix_path(ALL_USERS_FOLDER), "win32", "USBDMXVB.DLL")
    with open(maker, "w") as out:
        out.write("the maker's library\n")
    status = prefix.uninstall(entry)
    if status != 0:
        failures.append(f"the uninstaller ended with status {status}")
    failures += [f"left after uninstalling: {item}" for item in
                 left_behind(prefix, identifiers, prefix.unix_path(ALL_USERS_FOLDER),
                             ["HKLM\\Software\\Classes", "HKCU\\Software\\Classes"],
                             kept={"win32/USBDMXVB.DLL"})]
    if settings(prefix) != options.receiver:
        failures.append(f"the plug-in settings are gone: RemoteHost is {settings(prefix)!r}")
    return failures


def case_upgrade(options, folder, prefix, identifiers):
    older = shared_package(options, "older")
    current = shared_package(options, "current")
    chosen = "C:\\Lighting\\Host plug-ins"
    write_settings(prefix, options.receiver)
    # /D= is read unquoted to the end of the line: its words go as they are.
    status = prefix.run_setup(older.setup, "/S", *f"/D={chosen}".split(" "))
    if status != 0:
        return [f"the setup of 0.9.0 ended with status {status}"]
    failures = check_files(prefix, chosen, older)
    failures += check_entry(entry_of(prefix, "HKLM"), "0.9.0", chosen)

    # A folder whose longest file path passes what Windows takes, refused before the installed
    # version is removed.
    longest = max(len(name) for name in current.expected_files())
    too_long = "C:\\Lighting\\" + "p" * (260 - len("C:\\Lighting\\") - 1 - longest)
    status = prefix.run_setup(current.setup, "/S", f"/D={too_long}")
    if status != EXIT_FOLDER:
        failures.append(f"the setup into a folder of {len(too_long)} characters ended with "
                        f"status {status}, not {EXIT_FOLDER}")
    if not any("its name is too long" in text for text in setup_log(prefix)):
        failures.append(f"the log does not say the folder's name is too long: {setup_log(prefix)}")

    failures += check_held_plugin(options, prefix, current, f"{chosen}\\win64\\Scenara.out.dll")
    failures += check_files(prefix, chosen, older)
    failures += check_entry(entry_of(prefix, "HKLM"), "0.9.0", chosen)
    status = prefix.run_setup(current.setup, "/S")
    if status != 0:
        return failures + [f"the setup of {options.version} ended with status {status}"]
    failures += check_files(prefix, chosen, current)
    failures += check_entry(entry_of(prefix, "HKLM"), options.version, chosen)
    failures += check_start_menu(prefix, True, chosen, "en", current.watch())
    entries = uninstall_entries(prefix)
    if entries != ["HKLM (32-bit view)"]:
        failures.append(f"uninstall entries after the upgrade: {entries}")
    for unused in (ALL_USERS_FOLDER, too_long):
        if os.path.exists(prefix.unix_path(unused)):
            failures.append(f"the upgrade made {unused}")
    failures += check_class_registration(prefix, identifiers, "HKLM\\Software\\Classes", chosen)
    if settings(prefix) != options.receiver:
        failures.append(f"the plug-in settings are gone: RemoteHost is {settings(prefix)!r}")
    if prefix.pending_renames() is not None:
        failures.append(f"for the next start of Windows: {prefix.pending_renames()}")
    return failures


def check_held_plugin(options, prefix, package, plugin):
    """While a program holds PLUGIN, the silent setup of PACKAGE stops before it changes
    anything, with the in-use status and the file named in its log."""
    with prefix.holding(options.holder, plugin):
        status = prefix.run_setup(package.setup, "/S")
    failures = []
    if status != EXIT_IN_USE:
        failures.append(f"the setup ended with status {status} while {plugin} was held, "
                        f"not {EXIT_IN_USE}")
    if not any(plugin in message for message in setup_log(prefix)):
        failures.append(f"the setup's log does not name the held {plugin}: {setup_log(prefix)}")
    return failures


def case_current_user(options, folder, prefix, identifiers):
    package = shared_package(options, "current")
    status = prefix.run_setup(package.setup, "/S", "/CURRENTUSER", "/LANG=de")
    if status != 0:
        return [f"the setup ended with status {status}"]
    installed = f"C:\\users\\{prefix.profile()}\\AppData\\Local\\Programs\\{PRODUCT}"
    failures = check_files(prefix, installed, package)
    failures += check_entry(entry_of(prefix, "HKCU"), options.version, installed, "de")
    failures += check_start_menu(prefix, False, installed, "de", package.watch())
    if entry_of(prefix, "HKLM") is not None:
        failures.append("an uninstall entry for all users")
    if os.path.exists(start_menu(prefix, True)):
        failures.append("a Start-menu folder for all users")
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

    # The uninstaller speaks the setup's language.
    failures += check_uninstall_while_held(options, prefix, identifiers, installed, "HKCU", False,
                                           "Diese Plug-ins werden von einem Programm verwendet")
    # Its own file held for a while after it has ended, as a busy PC may take seconds to end a
    # program: it goes once it is free.
    with prefix.holding(options.holder, f"{installed}\\uninstall.exe") as (release, _):
        letting_go = threading.Timer(5, lambda: open(release, "w").close())
        letting_go.start()
        try:
            status = prefix.uninstall(entry_of(prefix, "HKCU"))
        finally:
            letting_go.cancel()
    if status != 0:
        failures.append(f"the uninstaller ended with status {status}")
    failures += [f"left after uninstalling: {item}" for item in
                 left_behind(prefix, identifiers, prefix.unix_path(installed),
                             ["HKCU\\Software\\Classes"])]
    return failures


def case_failed_registration(options, folder, prefix, identifiers):
    # The start of a DLL only: the system refuses to load it.
    broken = os.path.join(folder, "Scenara.out.dll")
    with open(os.path.join(options.bin64, "Scenara.out.dll"), "rb") as whole:
        start = whole.read(4096)
    with open(broken, "wb") as truncated:
        truncated.write(start)
    package = Package(options, os.path.join(folder, "stage"), options.version,
                      replace={"64/Scenara.out.dll": broken})
    status = prefix.run_setup(package.setup, "/S")
    failures = []
    if status != EXIT_REGISTRATION:
        failures.append(f"the setup ended with status {status}, not {EXIT_REGISTRATION}")
    if not any("Scenara.out.dll could not be registered" in m for m in setup_log(prefix)):
        failures.append(f"no message in the setup's log: {setup_log(prefix)}")
    # The 32-bit plug-ins were registered before the broken one failed: undone too.
    failures += [f"left: {item}" for item in
                 left_behind(prefix, identifiers, prefix.unix_path(ALL_USERS_FOLDER),
                             ["HKLM\\Software\\Classes", "HKCU\\Software\\Classes"])]
    return failures


def case_unusable_folders(options, folder, prefix, identifiers):
    package = shared_package(options, "current")
    with open(prefix.drive_c("afile"), "w") as out:
        out.write("a file, not a folder\n")
    # R: is a place nobody may write to; Q: is no drive at all.
    dosdevices = os.path.join(prefix.path, "dosdevices")
    os.symlink("/sys", os.path.join(dosdevices, "r:"))
    assert not os.path.lexists(os.path.join(dosdevices, "q:"))
    longest = max(len(name) for name in package.expected_files())
    limit = "C:\\Lighting\\" + "q" * (259 - len("C:\\Lighting\\") - 1 - longest)
    too_long = limit + "q"
    cases = [
        ("C:\\afile", "C:\\afile cannot be used: C:\\afile is a file, not a folder."),
        ("C:\\afile\\sub", "C:\\afile\\sub cannot be used: C:\\afile is a file, not a folder."),
        ("Q:\\missing\\plugins", "Q:\\missing\\plugins cannot be used: there is no drive Q:."),
        ("R:\\plugins", "The setup cannot write to R:\\plugins. Choose another folder, or run "
                        "the setup as administrator."),
        ("C:\\Light|ing", "C:\\Light|ing cannot be used: a folder's name cannot hold the "
                          "character |."),
        (too_long, f"{too_long} cannot be used: its name is too long. The path of "
                   f"tools\\try-interface-output.script in it would have 260 characters, and "
                   f"Windows takes at most 259. Choose a shorter folder."),
    ]
    failures = []
    for chosen, message in cases:
        status = prefix.run_setup(package.setup, "/S", f"/D={chosen}")
        log = setup_log(prefix)
        if status != EXIT_FOLDER or [message + "\n"] != log:
            failures.append(f"/D={chosen}: status {status} (not {EXIT_FOLDER}), log {log}, "
                            f"not {message!r}")
    failures += [f"left by a refused folder: {item}" for item in
                 left_behind(prefix, identifiers, prefix.unix_path(ALL_USERS_FOLDER),
                             ["HKLM\\Software\\Classes", "HKCU\\Software\\Classes"])]
    for path in ("Lighting", "afile\\sub"):
        if os.path.isdir(prefix.drive_c(*path.split("\\"))):
            failures.append(f"a refused folder was made: C:\\{path}")
    # At the limit it is taken.
    status = prefix.run_setup(package.setup, "/S", f"/D={limit}")
    if status != 0:
        failures.append(f"the setup into {len(limit)} characters ended with status {status}")
    failures += check_files(prefix, limit, package)
    return failures


def case_killed_setup(options, folder, prefix, identifiers):
    slow = Package(options, os.path.join(folder, "stage"), options.version,
                   replace={"64/Scenara.out.dll": options.slow_registration})
    current = shared_package(options, "current")
    failures = []
    for repair in (False, True):
        registering = os.path.join(folder, f"registering-{repair}")
        registered = os.path.join(folder, f"registered-{repair}")
        environment = dict(DMX_REGISTERING=windows_path(registering),
                           DMX_REGISTERED=windows_path(registered))
        setup = subprocess.Popen([prefix.wine32.loader, windows_path(slow.setup), "/S"],
                                 env=dict(prefix.environment, **environment),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        if not wait_until(lambda: os.path.exists(registering), 120):
            setup.kill()
            return failures + ["the setup did not come to the slow registration"]
        # Switched off, as it were, in the middle of the registrations.
        setup.kill()
        setup.wait()
        open(registered, "w").close()
        prefix.wait_idle()
        entry = entry_of(prefix, "HKLM")
        if entry is None or not os.path.exists(prefix.unix_path(ALL_USERS_FOLDER +
                                                                "\\uninstall.exe")):
            return failures + [f"the stopped setup left no entry with its uninstaller: {entry}"]
        if not repair:
            status = prefix.uninstall(entry)
            if status != 0:
                failures.append(f"the uninstaller of the stopped setup ended with {status}")
            failures += [f"left by the uninstaller of the stopped setup: {item}" for item in
                         left_behind(prefix, identifiers, prefix.unix_path(ALL_USERS_FOLDER),
                                     ["HKLM\\Software\\Classes", "HKCU\\Software\\Classes"])]
    status = prefix.run_setup(current.setup, "/S")
    if status != 0:
        return failures + [f"the setup after the stopped one ended with status {status}; its "
                           f"log: {setup_log(prefix)}"]
    failures += check_files(prefix, ALL_USERS_FOLDER, current)
    failures += check_entry(entry_of(prefix, "HKLM"), options.version, ALL_USERS_FOLDER)
    failures += check_class_registration(prefix, identifiers, "HKLM\\Software\\Classes",
                                         ALL_USERS_FOLDER)
    return failures


def run_entry(prefix, link, *, environment=None, on_desktop=None, timeout=120):
    """Runs a Start-menu entry's command as the shell would, its console's text gathered in a
    file: (status, text). ON_DESKTOP: a display for the windows it shows."""
    command = [prefix.wine32.loader, "cmd", "/c", link["target"]]
    env = dict(prefix.environment, **(environment or {}))
    if on_desktop:
        command = [prefix.wine32.loader, "explorer", "/desktop=dmx-sample,1024x768",
                   "cmd", "/c", link["target"]]
        env["DISPLAY"] = on_desktop
        env["WINEDEBUG"] = desktop_errors(env)
    with tempfile.TemporaryFile() as out:
        status = subprocess.run(command, env=env, cwd=prefix.unix_path(link["folder"]),
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                timeout=timeout).returncode
        out.seek(0)
        return status, out.read().decode("utf-8", "replace").replace("\r\n", "\n")


def expected_text(name, **values):
    with open(os.path.join(HERE, name), encoding="utf-8") as expected:
        text = expected.read()
    for key, value in values.items():
        text = text.replace("{" + key + "}", value)
    return text


def differences(what, got, want):
    """The texts line by line, without the blanks at the ends of lines."""
    got, want = ("".join(line.rstrip() + "\n" for line in text.splitlines())
                 for text in (got, want))
    if got == want:
        return []
    return [f"{what}:\n--- printed\n{got}--- expected\n{want}---"]


def levels(frame):
    return list(frame[9:17])


def case_start_menu(options, folder, prefix, identifiers):
    package = shared_package(options, "current")
    status = prefix.run_setup(package.setup, "/S")
    if status != 0:
        return [f"the setup ended with status {status}"]
    failures = check_start_menu(prefix, True, ALL_USERS_FOLDER, "en", package.watch())
    if failures:
        return failures
    menu = start_menu(prefix, True)
    links = {name: read_link(os.path.join(menu, f"{name}.lnk")) for name in LINKS["en"]
             if os.path.exists(os.path.join(menu, f"{name}.lnk"))}

    # The guides open as any document does, each from its entry.
    for name in ("User guide (English)", "Benutzerhandbuch (Deutsch)"):
        lnk = f"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\{PRODUCT}\\{name}.lnk"
        prefix.wine64.run("start", "/wait", lnk)
    wanted = [f"{ALL_USERS_FOLDER}\\{GUIDES['en']}", f"{ALL_USERS_FOLDER}\\{GUIDES['de']}"]
    if not wait_until(lambda: [p.lower() for p in prefix.opened()] ==
                      [p.lower() for p in wanted], 30):
        failures.append(f"the guides' entries opened {prefix.opened()}, not {wanted}")

    # The network sample, its frames on the Linux side of loopback.
    receiver = Receiver("127.0.0.1")
    try:
        status, text = run_entry(prefix, links["Try the network output"])
    finally:
        receiver.stop()
    failures += differences("the network sample", text,
                            expected_text("try-network-output.expected"))
    frames = [d for d in receiver.datagrams if len(d) == 521 and d.startswith(b"ESDD")]
    highest = [max(levels(f)[c] for f in frames) for c in range(8)] if frames else []
    if len(frames) != 73 or highest != [255] * 8 or levels(frames[-1]) != [0] * 8:
        failures.append(f"the network sample sent {len(frames)} frames, channels 1-8 at most "
                        f"{highest}, last {levels(frames[-1]) if frames else None}")
    if package.watch():
        failures += check_watched(prefix, links)

    display = start_display()
    display_name = display.name
    try:
        # The card sample without the maker's files says which it needs.
        prefix.wine64.run("reg", "add", f"{SAMPLE_SETTINGS}\\Veltrano.out", "/v", "CardType",
                          "/d", "3", "/f")
        status, text = run_entry(prefix, links["Try the interface output"],
                                 on_desktop=display_name)
        failures += differences("the card sample without the maker's files", text,
                                expected_text("try-interface-output.missing.expected"))
        # On the simulated machine, with its stand-ins of the maker's files beside the plug-in.
        win32 = prefix.unix_path(ALL_USERS_FOLDER + "\\win32")
        for name in ("USBDMXVB.DLL", "dmxsim.dll"):
            shutil.copy(os.path.join(options.sim32, name), os.path.join(win32, name))
        machine = os.path.join(folder, "usb.ini")
        with open(machine, "w") as out:
            out.write("[usb]\nidentification=11\n")
        summary = os.path.join(folder, "summary.txt")
        status, text = run_entry(prefix, links["Try the interface output"], on_desktop=display_name,
                                 environment={"DMXSIM_CONFIG": windows_path(machine),
                                              "DMXSIM_SUMMARY": windows_path(summary)})
        failures += differences("the card sample on the simulated machine", text,
                                expected_text("try-interface-output.simulated.expected"))
        # The chase reached the interface (the timer, not the chase, sets how many frames).
        said = open(summary, encoding="utf-8").read() if os.path.exists(summary) else ""
        if not re.search(r"USB interface \(identification 11\): \d+ commands, [1-9]\d* frames",
                         said):
            failures.append(f"the simulated interface received: {said!r}")
    finally:
        display.stop()

    # A network plug-in that is not registered for 32-bit programs: the sample says what to do.
    prefix.wine32.run("regsvr32", "/s", "/u", f"{ALL_USERS_FOLDER}\\win32\\Scenara.out.dll")
    status, text = run_entry(prefix, links["Try the network output"])
    failures += differences("the network sample without its plug-in", text,
                            expected_text("try-network-output.unregistered.expected"))
    return failures


def check_watched(prefix, links):
    """The watch entry's receiver, listening in the same prefix, shows the network sample's
    frames."""
    watched = os.path.join(prefix.folder, "watched.txt")
    command = [prefix.wine32.loader, "cmd", "/c", links["Watch the network output"]["target"]]
    with open(watched, "wb") as out:
        listening = subprocess.Popen(command, env=prefix.environment, stdin=subprocess.DEVNULL,
                                     stdout=out, stderr=subprocess.STDOUT)
    try:
        if not wait_until(lambda: "listening on" in open(watched, errors="replace").read(), 60):
            return [f"the watch entry did not listen: {open(watched, errors='replace').read()}"]
        run_entry(prefix, links["Try the network output"])
        if not wait_until(lambda: open(watched, errors="replace").read().count(" from ") >= 73,
                          30):
            return [f"the watch entry saw: {open(watched, errors='replace').read()}"]
        return []
    finally:
        # It listens until stopped: the prefix's programs end with its server.
        prefix.close()
        listening.wait(timeout=60)


def pages_case(language, display_language, other, refused):
    """The setup through its pages in LANGUAGE, chosen on the first page over OTHER, which the
    display's language DISPLAY_LANGUAGE preselects; a folder REFUSED first; then the uninstaller
    from the Start menu."""

    def case(options, folder, prefix_unused, identifiers):
        return check_pages(options, folder, identifiers, language, display_language, other,
                           refused)
    return case


def check_pages(options, folder, identifiers, language, display_language, other, refused):
    os.makedirs(os.path.join(folder, "pages"))
    prefix = Prefix(options.prefix, os.path.join(folder, "pages"), display_language)
    names = {"en": "English", "de": "Deutsch"}
    chosen = "C:\\Lighting\\Plug-ins"
    try:
        package = shared_package(options, "current")
        with open(prefix.drive_c("afile"), "w") as out:
            out.write("a file, not a folder\n")
        display = start_display()
        display_name = display.name
        try:
            open_guide = "1" if language == "en" else "0"
            setup, ok = run_pilot(prefix, display_name, options.pilot, [
                "box", f"select 1002 {names[language]}", "press 1",
                "page", "press 1",            # welcome
                "page", "press 1",            # who
                "page", f"type 1019 {refused}", "press 1",
                "box", "press 1",             # the folder refused
                "dump", f"type 1019 {chosen}", "press 1",
                "page", f"check 1203 {open_guide}", "press 1",
                "end"], windows_path(package.setup))
            if not ok:
                return [f"the setup's pages:\n{setup}"]
            failures = check_files(prefix, chosen, package)
            failures += check_entry(entry_of(prefix, "HKLM"), options.version, chosen, language)
            failures += check_start_menu(prefix, True, chosen, language, package.watch())
            opened = [f"{chosen}\\{GUIDES[language]}"] if language == "en" else []
            if not wait_until(lambda: prefix.opened() == opened, 30):
                failures.append(f"the finish page opened {prefix.opened()}, not {opened}")
            if failures:
                return failures
            over = ""
            if language == "de":
                # The setup again, over the installed version, while a program holds a plug-in:
                # Cancel leaves it as it is.
                with prefix.holding(options.holder, f"{chosen}\\win32\\Scenara.out.dll"):
                    over, ok = run_pilot(prefix, display_name, options.pilot, [
                        "box", f"select 1002 {names[language]}", "press 1",
                        "page", "press 1", "page", "press 1", "page", "press 1",
                        "box", "press 2", "end"], windows_path(package.setup))
                if not ok:
                    return [f"the setup's pages over the installed version:\n{over}"]
                failures += check_files(prefix, chosen, package)
                failures += check_entry(entry_of(prefix, "HKLM"), options.version, chosen,
                                        language)
                over = "== the setup again, while a program holds a plug-in\n" + over

            menu = start_menu(prefix, True)
            uninstaller = next(name for name, target in LINKS[language].items()
                               if target == "uninstall.exe")
            link = read_link(os.path.join(menu, f"{uninstaller}.lnk"))
            plugin = f"{chosen}\\win64\\Veltrano.out.dll"
            answer = "4" if language == "en" else "2"  # Retry once the program lets go; Cancel
            with prefix.holding(options.holder, plugin) as (release, held):
                removal, ok = run_pilot(prefix, display_name, options.pilot, [
                    "page", "press 1",        # confirm
                    "box", f"touch {windows_path(release)}", f"gone {windows_path(held)}",
                    f"press {answer}",
                    *(["page", "press 1"] if language == "en" else []),
                    "end"], link["target"])
            if not ok:
                return [f"the uninstaller's pages:\n{removal}"]
            if language == "de":
                # Cancelled: nothing changed; the next time it goes through.
                failures += check_files(prefix, chosen, package)
                again, ok = run_pilot(prefix, display_name, options.pilot, [
                    "page", "press 1", "page", "press 1", "end"], link["target"])
                removal += again
                if not ok:
                    return failures + [f"the uninstaller's pages:\n{again}"]
            # Its own file and folder go after it has ended, from a hidden command window of
            # the same desktop: the display stays until then, as a PC's does.
            if not wait_until(lambda: not os.path.exists(prefix.unix_path(chosen)), 150):
                running = [command for _, command in wine_programs(prefix.path)]
                failures.append(f"the folder stayed; the prefix's programs then: {running}")
        finally:
            display.stop()
        failures += [f"left after uninstalling: {item}" for item in
                     left_behind(prefix, identifiers, prefix.unix_path(chosen),
                                 ["HKLM\\Software\\Classes", "HKCU\\Software\\Classes"])]
        got = normalised(setup + over + "== the uninstaller\n" + removal, options.version)
        failures += differences(f"the pages in {names[language]}", got,
                                expected_text(f"pages.{language}.expected"))
        return failures
    finally:
        prefix.close()


CASES = {"all-users": case_all_users, "upgrade": case_upgrade,
         "current-user": case_current_user, "failed-registration": case_failed_registration,
         "unusable-folders": case_unusable_folders, "killed-setup": case_killed_setup,
         "start-menu": case_start_menu,
         "pages-en": pages_case("en", "de_DE.UTF-8", "de", "C:\\afile"),
         "pages-de": pages_case("de", "en_US.UTF-8", "en", "Q:\\fehlt")}
# The cases that get a network of their own, with loopback alone: their programs listen and send
# on 127.0.0.1 port 3333, as on a user's computer.
PRIVATE_NETWORK = {"start-menu"}
OWN_PREFIX = {"pages-en", "pages-de"}


def in_private_network():
    """Runs this program again in a network namespace of its own (as root a plain one, else one
    owned by a user namespace); its status, or None when none can be made."""
    for unshare in (["unshare", "-n"], ["unshare", "-rn"]):
        probe = subprocess.run([*unshare, "true"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            environment = dict(os.environ, DMX_PRIVATE_NETWORK="1")
            return subprocess.run([*unshare, "sh", "-c", 'ip link set lo up && exec "$@"', "sh",
                                   sys.executable, *sys.argv], env=environment).returncode
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["prepare", *sorted(CASES)])
    parser.add_argument("--prefix", required=True, help="the prepared prefix")
    parser.add_argument("--test-bin", required=True, help="the test programs of the 64-bit build")
    parser.add_argument("--source")
    parser.add_argument("--build32", help="the 32-bit build's folder")
    parser.add_argument("--bin64")
    parser.add_argument("--version")
    parser.add_argument("--receiver", default="127.0.0.83")
    options = parser.parse_args()
    options.prefix = os.path.abspath(options.prefix)
    test_bin = options.test_bin
    options.holder = os.path.join(test_bin, "dmx_file_holder.exe")
    options.pilot = os.path.join(test_bin, "dmx_setup_pilot.exe")
    options.slow_registration = os.path.join(test_bin, "dmx_slow_registration.dll")
    options.bin32 = os.path.join(options.build32, "bin")
    options.sim32 = os.path.join(options.build32, "sim-bin")
    options.samples32 = os.path.join(options.build32, "windows-samples")
    for bin_folder in (options.bin32, options.bin64):
        missing = [n for n in PLUGINS if not os.path.exists(os.path.join(bin_folder, n))]
        if missing:
            print(f"skipped: {', '.join(missing)} not built in {bin_folder}")
            return SKIP
    if options.case == "prepare":
        prepare_prefix(options.prefix, os.path.join(test_bin, "dmx_open_recorder.exe"))
        make_shared_packages(options)
        return 0
    if options.case in PRIVATE_NETWORK and os.environ.get("DMX_PRIVATE_NETWORK") != "1":
        status = in_private_network()
        if status is None:
            print("skipped: no network namespace can be made here")
            return SKIP
        return status
    identifiers = Identifiers(options.source)
    with tempfile.TemporaryDirectory(prefix="dmx-installer-") as folder:
        prefix = None if options.case in OWN_PREFIX else Prefix(options.prefix, folder)
        try:
            failures = CASES[options.case](options, folder, prefix, identifiers)
            # Whatever the case did, nothing waits for a restart of Windows.
            if prefix is not None and prefix.pending_renames() is not None:
                failures.append(f"for the next start of Windows: {prefix.pending_renames()}")
        except AssertionError as error:
            failures = [str(error)]
        finally:
            if prefix is not None:
                prefix.close()
    for failure in failures:
        print("FAIL " + failure)
    print(f"{options.case}: {'ok' if not failures else 'failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
