#!/usr/bin/env python3
"""What script/package wrote: exactly the packages (the Windows ones and the Debian ones, which
check_debian_packages.py checks) and their checksums; each zip exactly the plug-ins, the two
user guides, the licence and tools/ with the 32-bit programs and the samples (as the tree has
them, with Windows line ends), and the installer the same documents at the top of the
installation (read with 7-Zip, which unpacks an NSIS installer), all three alike and the guides
of this version; the shipped DLLs and programs stripped (no debug sections), of their bitness,
importing system DLLs only, and linked to their debug files in the debug zip; signed and
verifiable when a certificate was given, otherwise not signed at all."""
import argparse
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import zipfile

PLUGINS = ["Veltrano.out.dll", "Scenara.out.dll"]
GUIDES = ["User guide (English).html", "Benutzerhandbuch (Deutsch).html"]
DOCS = GUIDES + ["LICENSE.txt"]
# Written by the installer itself, beside the documents.
INSTALLER_OWN = ["uninstall.exe"]
DEBIAN_PACKAGES = ["dmx-output-plugins", "dmxmon", "dmxnode", "scenara-dissector"]
# tools/: the 32-bit programs, in both zips, and the samples of the Start menu.
TOOLS = ["dmxhost.exe", "dmxmon.exe"]
SAMPLES = ["try-network-output.cmd", "try-network-output.script", "try-interface-output.cmd",
           "try-interface-output.script", "watch-network-output.cmd"]
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "ole32.dll",
               "oleaut32.dll", "ws2_32.dll", "msvcrt.dll", "shell32.dll", "version.dll",
               "comctl32.dll", "comdlg32.dll", "shlwapi.dll", "rpcrt4.dll"}
BITNESS = {"win32": ("i686-w64-mingw32-objdump", "pei-i386"),
           "win64": ("x86_64-w64-mingw32-objdump", "pei-x86-64")}


def objdump(tool, *args):
    return subprocess.run([tool, *args], capture_output=True, text=True, check=True).stdout


def signature_verifies(path, ca_file):
    command = ["osslsigncode", "verify", "-in", path]
    if ca_file:
        command += ["-CAfile", ca_file]
    return subprocess.run(command, capture_output=True, text=True).returncode == 0


def has_signature(path):
    with tempfile.TemporaryDirectory() as scratch:
        return subprocess.run(["osslsigncode", "extract-signature", "-in", path, "-out",
                               os.path.join(scratch, "signature")],
                              capture_output=True).returncode == 0


def check_shipped(path, label, bits, ca_file, problems):
    tool, file_format = BITNESS[bits]
    headers = objdump(tool, "-h", path)
    if f"file format {file_format}" not in headers:
        problems.append(f"{label}: not {file_format}")
    sections = re.findall(r"^\s*\d+\s+(\S+)", headers, re.MULTILINE)
    debug = [s for s in sections if s.startswith(".debug") or s.startswith(".zdebug")]
    if debug:
        problems.append(f"{label}: debug sections {' '.join(debug)}")
    if ".gnu_debuglink" not in sections:
        problems.append(f"{label}: no link to its debug file")
    imports = set(re.findall(r"DLL Name: (\S+)", objdump(tool, "-p", path)))
    foreign = sorted(i for i in imports if i.lower() not in SYSTEM_DLLS)
    if foreign:
        problems.append(f"{label} imports {' '.join(foreign)}")
    if ca_file and not signature_verifies(path, ca_file):
        problems.append(f"{label}: the signature does not verify")
    if not ca_file and has_signature(path):
        problems.append(f"{label} is signed, though no certificate was given")


def read_documents(folder):
    documents = {}
    for name in DOCS:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as document:
                documents[name] = document.read()
    return documents


def installer_documents(setup, scratch, problems):
    """The files the installer puts at the top of the installation, but its own uninstaller."""
    folder = os.path.join(scratch, "setup")
    unpacked = subprocess.run(["7z", "x", "-y", f"-o{folder}", setup], capture_output=True,
                              text=True)
    if unpacked.returncode != 0:
        problems.append(f"{os.path.basename(setup)}: 7z cannot unpack it: "
                        f"{unpacked.stdout.strip()[-300:]} {unpacked.stderr.strip()}")
        return None
    top = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
    want = sorted(DOCS + INSTALLER_OWN)
    if top != want:
        problems.append(f"{os.path.basename(setup)} installs {top} at the top, not {want}")
    return read_documents(folder)


def check_documents(shipped, version, problems):
    """{package: {name: bytes}}: every package the same documents, the guides of this version."""
    packages = sorted(shipped)
    first = packages[0]
    for package in packages[1:]:
        for name in DOCS:
            if shipped[package].get(name) != shipped[first].get(name):
                problems.append(f"{package}: {name} differs from the one in {first}")
    for name in GUIDES:
        guide = shipped[first].get(name, b"").decode("utf-8", "replace")
        title = re.search(r"<title>(.*?)</title>", guide, re.DOTALL)
        if not title or version not in title.group(1):
            problems.append(f"{first}: {name} is not the guide of version {version}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--license", required=True, help="the LICENSE of the source tree")
    parser.add_argument("--samples", required=True, help="the samples' folder of the source tree")
    parser.add_argument("--installer", action="store_true", help="an installer must be there")
    parser.add_argument("--signed", metavar="CA_FILE",
                        help="everything must be signed by a certificate of CA_FILE")
    args = parser.parse_args()
    base = f"dmx-output-plugins-{args.version}"
    packages = [f"{base}-win32.zip", f"{base}-win64.zip", f"{base}-debug.zip"]
    if args.installer:
        packages.insert(0, f"{base}-setup.exe")
    packages += [f"{name}_{args.version}_amd64.deb" for name in DEBIAN_PACKAGES]
    problems = []

    present = sorted(os.listdir(args.dist))
    if present != sorted(packages + ["SHA256SUMS"]):
        problems.append(f"dist holds {present}, not {sorted(packages + ['SHA256SUMS'])}")
    with open(os.path.join(args.dist, "SHA256SUMS"), encoding="utf-8") as sums:
        listed = dict(reversed(line.split(maxsplit=1)) for line in sums.read().splitlines())
    listed = {name.lstrip("*").strip(): digest for name, digest in listed.items()}
    for name in packages:
        path = os.path.join(args.dist, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as data:
            digest = hashlib.sha256(data.read()).hexdigest()
        if listed.get(name) != digest:
            problems.append(f"SHA256SUMS: {name} is listed as {listed.get(name)}, is {digest}")

    with open(args.license, "rb") as source:
        license_text = source.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    with tempfile.TemporaryDirectory(prefix="dmx-package-") as scratch:
        with zipfile.ZipFile(os.path.join(args.dist, f"{base}-debug.zip")) as debug_zip:
            debug_files = sorted(n for n in debug_zip.namelist() if not n.endswith("/"))
        want = sorted([f"{bits}/{dll}.debug" for bits in BITNESS for dll in PLUGINS] +
                      [f"tools/{tool}.debug" for tool in TOOLS])
        if debug_files != want:
            problems.append(f"debug zip holds {debug_files}, not {want}")
        shipped = {}
        content = sorted(PLUGINS + DOCS + [f"tools/{name}" for name in TOOLS + SAMPLES])
        for bits in BITNESS:
            name = f"{base}-{bits}.zip"
            with zipfile.ZipFile(os.path.join(args.dist, name)) as package:
                names = sorted(n for n in package.namelist() if not n.endswith("/"))
                if names != content:
                    problems.append(f"{name} holds {names}, not {content}")
                    continue
                folder = os.path.join(scratch, bits)
                package.extractall(folder)
            shipped[name] = read_documents(folder)
            if shipped[name]["LICENSE.txt"] != license_text:
                problems.append(f"{name}: LICENSE.txt is not the licence")
            for dll in PLUGINS:
                check_shipped(os.path.join(folder, dll), f"{name}: {dll}", bits, args.signed,
                              problems)
            for tool in TOOLS:
                check_shipped(os.path.join(folder, "tools", tool), f"{name}: tools/{tool}",
                              "win32", args.signed, problems)
            for sample in SAMPLES:
                with open(os.path.join(args.samples, sample), "rb") as source:
                    text = source.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                with open(os.path.join(folder, "tools", sample), "rb") as sample_file:
                    if sample_file.read() != text:
                        problems.append(f"{name}: tools/{sample} is not the sample with Windows "
                                        "line ends")
        if args.installer:
            setup = os.path.join(args.dist, f"{base}-setup.exe")
            if args.signed and not signature_verifies(setup, args.signed):
                problems.append(f"{base}-setup.exe: the signature does not verify")
            if not args.signed and has_signature(setup):
                problems.append(f"{base}-setup.exe is signed, though no certificate was given")
            documents = installer_documents(setup, scratch, problems)
            if documents is not None:
                shipped[f"{base}-setup.exe"] = documents
        if shipped:
            check_documents(shipped, args.version, problems)
    for problem in problems:
        print(problem)
    print(f"{len(packages)} packages checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
