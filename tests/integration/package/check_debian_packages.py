#!/usr/bin/env python3
"""The Debian packages script/package wrote, as a user's machine meets them: each holds exactly
its files (the dissector in the folder tshark reports for Lua plug-ins) with the fields and
dependencies it needs; all of them install with dpkg into a throwaway root, where the programs
run, the installed dmxhost registers the plug-ins and drives the network plug-in's frame to the
installed dmxmon, the service's user and its enabled unit are made, and a purge takes them back;
the unit passes systemd-analyze verify; Wireshark loads the dissector from the installed path;
lintian reports no error and no warning.

  check_debian_packages.py --dist DIR --version VERSION

Sends one frame to 127.0.0.190, port 3333."""
import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

RECEIVER = "127.0.0.190"
DEADLINE = 20


def run(command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **options)


def multiarch():
    return run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()


def wireshark_lua_folder():
    report = run(["tshark", "-G", "folders"]).stdout if shutil.which("tshark") else ""
    found = re.search(r"^Global Lua Plugins:\s*(\S.*)$", report, re.MULTILINE)
    return found.group(1).rstrip("/").lstrip("/") if found else None


def expected_packages():
    """Package name -> (its files, the names its Depends must include, fields)."""
    lib = f"usr/lib/{multiarch()}"
    lua = wireshark_lua_folder()

    def docs(package):
        return [f"usr/share/doc/{package}/copyright", f"usr/share/doc/{package}/changelog.gz"]

    return {
        "dmx-output-plugins": (
            ["usr/bin/dmxhost", f"{lib}/dmx-output-plugins/libdmxplatform.so",
             f"{lib}/dmx-output-plugins/Scenara.out.so",
             f"{lib}/dmx-output-plugins/Veltrano.out.so", "usr/share/man/man1/dmxhost.1.gz"]
            + docs("dmx-output-plugins"),
            {"libc6", "libglib2.0-0", "libstdc++6"}, {"Section": "electronics"}),
        "dmxmon": (
            ["usr/bin/dmxmon", "usr/share/man/man1/dmxmon.1.gz"] + docs("dmxmon"),
            {"libc6", "libstdc++6"}, {"Section": "net"}),
        "dmxnode": (
            ["usr/bin/dmxnode", "usr/share/man/man1/dmxnode.1.gz",
             "lib/systemd/system/dmxnode.service", "etc/default/dmxnode",
             "usr/lib/sysusers.d/dmxnode.conf"] + docs("dmxnode"),
            {"libc6", "libola1", "systemd"}, {"Section": "electronics", "Recommends": "ola"}),
        "scenara-dissector": (
            [f"{lua}/scenara_dissector.lua"] + docs("scenara-dissector"),
            set(), {"Section": "net", "Enhances": "wireshark, tshark"}),
    }, lua


def control_fields(deb):
    fields = {}
    key = None
    for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def check_contents(deb, name, files, depends, fields, version, problems):
    listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    entries = [line.split(None, 5) for line in listing]
    got = sorted(e[5].removeprefix("./").split(" -> ")[0] for e in entries if e[0][0] != "d")
    if got != sorted(files):
        problems.append(f"{name} holds {got}, not {sorted(files)}")
    owners = {e[1] for e in entries}
    if owners != {"root/root"}:
        problems.append(f"{name}: files owned by {sorted(owners)}, not root/root only")
    control = control_fields(deb)
    want = dict(fields, Package=name, Version=version, Architecture="amd64",
                Source="dmx-output-plugins", Priority="optional")
    for key, value in want.items():
        if control.get(key) != value:
            problems.append(f"{name}: {key} is {control.get(key)!r}, not {value!r}")
    named = set(re.findall(r"(?:^|[,|])\s*([a-z0-9][a-z0-9.+-]*)", control.get("Depends", "")))
    if not depends <= named:
        problems.append(f"{name}: Depends {control.get('Depends')!r} lacks "
                        f"{sorted(depends - named)}")
    if "\n" not in control.get("Description", "") or not control.get("Maintainer"):
        problems.append(f"{name}: no extended Description or no Maintainer")


def throwaway_root(scratch):
    root = os.path.join(scratch, "root")
    admin = os.path.join(root, "var", "lib", "dpkg")
    for folder in ("info", "updates", "triggers"):
        os.makedirs(os.path.join(admin, folder))
    for name in ("status", "available"):
        open(os.path.join(admin, name), "w").close()
    return root


def dpkg(root, *arguments):
    """dpkg on the throwaway root. Its database is empty, so the dependencies (this machine's
    libraries, which the programs use) are not there; the maintainer scripts run here with
    DPKG_ROOT set, as for any installation into another root."""
    force = ["--force-script-chrootless", "--force-depends"]
    if os.geteuid() != 0:
        force.append("--force-not-root")
    return run(["dpkg", f"--root={root}", *force, *arguments])


def check_installed(root, scratch, version, problems):
    environment = {"PATH": "/usr/bin:/bin", "HOME": scratch,
                   "XDG_CONFIG_HOME": os.path.join(scratch, "config"),
                   "XDG_DATA_HOME": os.path.join(scratch, "data")}
    bin_dir = os.path.join(root, "usr", "bin")
    for program in ("dmxhost", "dmxmon", "dmxnode"):
        answer = run([os.path.join(bin_dir, program), "--version"], env=environment)
        if answer.stdout.strip() != f"{program} {version}":
            problems.append(f"installed {program} --version: {answer.stdout!r} {answer.stderr!r}")

    plugins = os.path.join(root, "usr", "lib", multiarch(), "dmx-output-plugins")
    dmxhost = os.path.join(bin_dir, "dmxhost")
    for plugin, progid in (("Scenara.out.so", "Scenara"), ("Veltrano.out.so", "Veltrano")):
        path = os.path.join(plugins, plugin)
        answer = run([dmxhost, "register", path], env=environment)
        if f"registered {progid}.clsOutputDriver from {path}" not in answer.stdout:
            problems.append(f"installed dmxhost register {plugin}: {answer.stdout!r} "
                            f"{answer.stderr!r}")

    # The network plug-in's frame, from the installed host to the installed monitor.
    monitor = subprocess.Popen([os.path.join(bin_dir, "dmxmon"), "listen", "--address", RECEIVER,
                                "--count", "1", "--timeout", str(DEADLINE * 1000)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=environment)
    try:
        ready = monitor.stderr.readline()
        if "listening on" not in ready:
            problems.append(f"installed dmxmon did not listen: {ready!r}")
            return
        script = ('Init "Debian package test" "Scenara.out"\nEnable\n'
                  f'@dialog txtIP="{RECEIVER}" close\nConfigure\nSetChannel 7 99\nTerm\n')
        host = run([dmxhost, "run", "Scenara.clsOutputDriver"], input=script, env=environment)
        if "SetChannel -> True" not in host.stdout:
            problems.append(f"installed dmxhost did not send: {host.stdout!r} {host.stderr!r}")
        out, _ = monitor.communicate(timeout=DEADLINE)
        if not re.search(r"^frame 1 from .*\b7=99\b", out, re.MULTILINE):
            problems.append(f"installed dmxmon did not receive the frame: {out!r}")
    finally:
        if monitor.poll() is None:
            monitor.kill()
            monitor.wait()


def check_documents(root, version, problems):
    """The changelog's latest entry is this version; the copyright file carries the licence."""
    for package in ("dmx-output-plugins", "dmxmon", "dmxnode", "scenara-dissector"):
        docs = os.path.join(root, "usr", "share", "doc", package)
        with gzip.open(os.path.join(docs, "changelog.gz"), "rt", encoding="utf-8") as changelog:
            first = changelog.readline().strip()
        if first != f"dmx-output-plugins ({version}) unstable; urgency=medium":
            problems.append(f"{package}: the changelog begins {first!r}")
        with open(os.path.join(docs, "copyright"), encoding="utf-8") as copyright_file:
            text = copyright_file.read()
        if not text.startswith("Format: ") or "License: Expat" not in text or \
                " Permission is hereby granted" not in text:
            problems.append(f"{package}: the copyright file is not the licence in Debian's form")


def check_service(root, problems):
    with open(os.path.join(root, "etc", "passwd"), encoding="utf-8") as passwd:
        users = {line.split(":")[0]: line.split(":") for line in passwd.read().splitlines()}
    user = users.get("dmxnode")
    if not user or user[6] != "/usr/sbin/nologin" or int(user[2]) >= 1000:
        problems.append(f"no system user dmxnode made in the root: {user}")
    wants = os.path.join(root, "etc/systemd/system/multi-user.target.wants/dmxnode.service")
    target = os.readlink(wants) if os.path.islink(wants) else None
    if target != "/lib/systemd/system/dmxnode.service":
        problems.append(f"the unit is not enabled for multi-user.target in the root: {target}")
    conffiles = run(["dpkg-query", f"--admindir={root}/var/lib/dpkg", "-W",
                     "-f=${Conffiles}", "dmxnode"]).stdout
    if "/etc/default/dmxnode" not in conffiles:
        problems.append(f"/etc/default/dmxnode is no conffile: {conffiles!r}")
    with open(os.path.join(root, "etc", "default", "dmxnode"), encoding="utf-8") as defaults:
        settings = [line for line in defaults.read().splitlines()
                    if line.strip() and not line.startswith("#")]
    if settings != ['DMXNODE_OPTIONS=""']:
        problems.append(f"/etc/default/dmxnode sets {settings}, not only empty options")
    with open(os.path.join(root, "lib/systemd/system/dmxnode.service"), encoding="utf-8") as unit:
        text = unit.read()
    for line in ("User=dmxnode", "Restart=on-failure", "After=olad.service",
                 "Wants=olad.service", "EnvironmentFile=-/etc/default/dmxnode",
                 "ExecStart=/usr/bin/dmxnode $DMXNODE_OPTIONS", "WantedBy=multi-user.target"):
        if line not in text.splitlines():
            problems.append(f"dmxnode.service lacks {line}")


def check_unit_verifies(root, scratch, problems):
    """systemd-analyze verify on a copy of the root, with this machine's targets in it."""
    analyze = shutil.which("systemd-analyze")
    if analyze is None or not os.path.isdir("/lib/systemd/system"):
        print("systemd-analyze verify: not run (no systemd here)")
        return
    copy = os.path.join(scratch, "verify-root")
    shutil.copytree(root, copy, symlinks=True)
    units = os.path.join(copy, "lib", "systemd", "system")
    for name in os.listdir("/lib/systemd/system"):
        if name.endswith((".target", ".slice")) and not os.path.exists(os.path.join(units, name)):
            shutil.copy2(os.path.join("/lib/systemd/system", name), units, follow_symlinks=True)
    answer = run([analyze, f"--root={copy}", "verify", "--man=no", "dmxnode.service"])
    # verify warns about unknown keys or values without failing: any word from it is a problem.
    if answer.returncode != 0 or answer.stdout.strip() or answer.stderr.strip():
        problems.append(f"systemd-analyze verify dmxnode.service: {answer.returncode} "
                        f"{answer.stdout}{answer.stderr}")
    else:
        print("systemd-analyze verify dmxnode.service: passed")


def check_dissector_loads(root, lua, problems):
    """tshark, with the root's Lua folder in place of its own (in a mount namespace of its own),
    registers the protocol from the installed file."""
    installed = os.path.join(root, lua)
    if not os.path.isdir(installed):
        problems.append(f"nothing was installed in /{lua}")
        return
    unshare = next((u for u in (["unshare", "-m"], ["unshare", "-r", "-m"])
                    if run([*u, "true"]).returncode == 0), None)
    if unshare is None:
        print("the dissector's loading from the installed path: not checked (no mount "
              "namespace can be made here)")
        return
    answer = run([*unshare, "sh", "-c", f'mount --bind "{installed}" "/{lua}" && '
                  'tshark -G plugins && echo "== protocols" && tshark -G protocols'])
    if answer.returncode != 0:
        problems.append(f"tshark with the installed Lua folder failed: {answer.stderr}")
        return
    plugins, _, protocols = answer.stdout.partition("== protocols")
    if f"/{lua}/scenara_dissector.lua" not in plugins:
        problems.append(f"tshark does not load /{lua}/scenara_dissector.lua: {plugins}")
    if not re.search(r"^Scenara network output\tSCENARA\tscenara$", protocols, re.MULTILINE):
        problems.append("tshark has no protocol scenara from the installed dissector")


def check_purge(root, problems):
    answer = dpkg(root, "--purge", "dmxnode", "dmxmon", "dmx-output-plugins", "scenara-dissector")
    if answer.returncode != 0:
        problems.append(f"dpkg --purge failed: {answer.stdout}{answer.stderr}")
        return
    left = []
    for folder, _, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative.startswith(("var/lib/dpkg", "etc")) and relative != "etc/default":
            continue
        left += [os.path.join(relative, f) for f in files]
    wants = os.path.join(root, "etc/systemd/system/multi-user.target.wants/dmxnode.service")
    if left or os.path.lexists(wants):
        problems.append(f"left after the purge: {sorted(left)} "
                        f"{'and the enabled unit' if os.path.lexists(wants) else ''}")


def check_lintian(debs, problems):
    if shutil.which("lintian") is None:
        problems.append("lintian is not installed (script/bootstrap installs it)")
        return
    answer = run(["lintian", "--fail-on", "error,warning", "--display-info", *debs])
    print("lintian:")
    print("\n".join(f"  {line}" for line in answer.stdout.splitlines()
                    if line.startswith(("E:", "W:", "I:", "P:"))) or "  (nothing)")
    if answer.returncode != 0:
        problems.append(f"lintian reports errors or warnings (status {answer.returncode})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    problems = []
    packages, lua = expected_packages()
    if lua is None:
        print("tshark reports no global Lua plug-in folder (script/bootstrap installs tshark)")
        return 1
    debs = []
    for name, (files, depends, fields) in packages.items():
        deb = os.path.join(args.dist, f"{name}_{args.version}_amd64.deb")
        if not os.path.exists(deb):
            problems.append(f"missing: {os.path.basename(deb)}")
            continue
        debs.append(deb)
        check_contents(deb, name, files, depends, fields, args.version, problems)
    if len(debs) == len(packages):
        with tempfile.TemporaryDirectory(prefix="dmx-debian-") as scratch:
            root = throwaway_root(scratch)
            answer = dpkg(root, "--install", *debs)
            if answer.returncode != 0:
                problems.append(f"dpkg --install failed: {answer.stdout}{answer.stderr}")
            else:
                check_installed(root, scratch, args.version, problems)
                check_documents(root, args.version, problems)
                check_service(root, problems)
                check_unit_verifies(root, scratch, problems)
                check_dissector_loads(root, lua, problems)
                check_purge(root, problems)
    check_lintian(debs, problems)
    for problem in problems:
        print(problem)
    print(f"{len(debs)} Debian packages checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
