#!/usr/bin/env python3
"""The user guides of the Windows build, against the sources they must keep up with:

- each is there, well-formed, UTF-8, in its language, with the version filled in;
- each is one file: both dialog pictures inside (exactly the bytes of docs/*.png), no script,
  nothing loaded from beside it, every link inside the page leading to a section that exists;
- both languages have the same sections;
- the exit-code table has a row for every exit code the setup's script defines, and the member
  table a row for every member of the member table, naming each of its parameters.

Prints one line per problem; the exit status is 1 when there is any."""
import argparse
import base64
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

PICTURES = ["card-dialog.png", "network-dialog.png"]
NSIS_SCRIPT = "packaging/windows/dmx-output-plugins.nsi"
MEMBER_TABLE = "contract/member_table.cpp"
# Every installer made by NSIS ends with these, whatever its script defines.
NSIS_OWN_EXIT_CODES = {0: "installed", 1: "cancelled"}


def Text(element):
    return "".join(element.itertext()).strip()


def SetupExitCodes(source):
    """{code: name} of every exit code the setup's script defines, with NSIS's own."""
    with open(os.path.join(source, NSIS_SCRIPT), encoding="utf-8") as script:
        defined = re.findall(r"^\s*!define\s+(EXIT_\w+)\s+(\d+)\s*$", script.read(), re.MULTILINE)
    codes = dict(NSIS_OWN_EXIT_CODES)
    codes.update({int(code): name for name, code in defined})
    return codes


def Members(source):
    """{member: [parameter names]} from the member table; a parameter array belongs to the member
    whose name it starts with (kSetChannelUpper to SetChannel)."""
    with open(os.path.join(source, MEMBER_TABLE), encoding="utf-8") as table:
        code = table.read()
    members = {name: [] for name in re.findall(r'MemberSpec\{member::k\w+,\s*"(\w+)"', code)}
    arrays = re.findall(r"std::array<ParameterSpec,\s*\d+>\s+k(\w+)\s*=\s*\{(.*?)\};", code,
                        re.DOTALL)
    for array, body in arrays:
        owner = [m for m in members if array.startswith(m)]
        names = re.findall(r'ParameterSpec\{"(\w+)"', body)
        if len(owner) != 1 or not names:
            sys.exit(f"{MEMBER_TABLE}: cannot tell whose parameters k{array} are")
        members[owner[0]] += names
    if len(members) != 7:
        sys.exit(f"{MEMBER_TABLE}: found {len(members)} members, not the 7 a host calls")
    return members


def TableAfter(root, anchor):
    """The first table after the element with id ANCHOR, in document order, as rows of cells."""
    seen = False
    for element in root.iter():
        if element.get("id") == anchor:
            seen = True
        elif seen and element.tag == "table":
            return [row.findall("td") for row in element.iter("tr") if row.findall("td")]
    return None


class Guide:
    def __init__(self, path, language, problems):
        self.name = os.path.basename(path)
        self.language = language
        self.problems = problems
        self.root = None
        try:
            with open(path, "rb") as page:
                data = page.read()
        except OSError as error:
            self.Problem(f"not written: {error.strerror}")
            return
        try:
            self.text = data.decode("utf-8")
            self.root = ElementTree.fromstring(data)
        except (UnicodeDecodeError, ElementTree.ParseError) as error:
            self.Problem(f"not well-formed UTF-8 HTML: {error}")

    def Problem(self, text):
        self.problems.append(f"{self.name}: {text}")

    def CheckPage(self, version):
        root = self.root
        if root.tag != "html" or root.get("lang") != self.language:
            self.Problem(f"the root is <{root.tag} lang={root.get('lang')!r}>, "
                         f"not <html lang={self.language!r}>")
        charsets = [m.get("charset", "").lower() for m in root.iter("meta") if m.get("charset")]
        if charsets != ["utf-8"]:
            self.Problem(f"declares the character sets {charsets}, not utf-8")
        title = root.find("head/title")
        headings = list(root.iter("h1"))
        for what, element in (("title", title), ("heading", headings[0] if headings else None)):
            if element is None or version not in Text(element):
                self.Problem(f"the {what} does not name the version {version}")
        if "@PROJECT_VERSION@" in self.text:
            self.Problem("@PROJECT_VERSION@ is left in it")

    def CheckSelfContained(self, pictures):
        for tag in ("script", "link", "iframe", "object"):
            if any(True for _ in self.root.iter(tag)):
                self.Problem(f"has a <{tag}> element")
        shown = set()
        for image in self.root.iter("img"):
            source = image.get("src", "")
            prefix = "data:image/png;base64,"
            if not source.startswith(prefix):
                self.Problem(f"a picture is not inside the page: {source[:60]}")
                continue
            data = base64.b64decode(source[len(prefix):], validate=True)
            match = [name for name, picture in pictures.items() if picture == data]
            if not match:
                self.Problem("shows a picture that is none of " + ", ".join(pictures))
            shown.update(match)
            if not image.get("alt"):
                self.Problem(f"a picture ({', '.join(match)}) has no text for those who cannot see it")
        for name in sorted(set(pictures) - shown):
            self.Problem(f"does not show {name}")
        ids = {e.get("id") for e in self.root.iter() if e.get("id")}
        for link in self.root.iter("a"):
            target = link.get("href", "")
            if target.startswith("#"):
                if target[1:] not in ids:
                    self.Problem(f'the link "{Text(link)}" leads to #{target[1:]}, which is not there')
            elif not re.match(r"(https?|mailto):", target):
                self.Problem(f'the link "{Text(link)}" leads to {target!r} outside the page')

    def Sections(self):
        return [h.get("id") for h in self.root.iter("h2")]

    def CheckExitCodes(self, codes):
        rows = TableAfter(self.root, "exit-codes")
        if rows is None:
            self.Problem("has no table of exit codes (after the section #exit-codes)")
            return
        listed = {Text(cells[0]) for cells in rows}
        for code, name in sorted(codes.items()):
            if str(code) not in listed:
                self.Problem(f"the exit code {code} ({name}) has no row in the table of exit codes")

    def CheckMembers(self, members):
        rows = TableAfter(self.root, "members")
        if rows is None:
            self.Problem("has no table of the members (after the section #members)")
            return
        listed = {Text(cells[0]): cells for cells in rows}
        for member, parameters in members.items():
            cells = listed.get(member)
            if cells is None:
                self.Problem(f"the member {member} has no row in the table of members")
                continue
            named = {Text(code) for cell in cells for code in cell.iter("code")}
            for parameter in parameters:
                if parameter not in named:
                    self.Problem(f"the row of {member} does not name its parameter {parameter}")
        for name in sorted(set(listed) - set(members)):
            self.Problem(f"the table of members has a row for {name}, which is no member")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--docs", required=True, help="the documents' folder of the build")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--version", required=True)
    parser.add_argument("--guide", nargs=2, action="append", metavar=("LANGUAGE", "FILE"),
                        required=True)
    args = parser.parse_args()

    pictures = {}
    for name in PICTURES:
        with open(os.path.join(args.source, "docs", name), "rb") as picture:
            pictures[name] = picture.read()
    codes = SetupExitCodes(args.source)
    members = Members(args.source)

    problems = []
    guides = [Guide(os.path.join(args.docs, name), language, problems)
              for language, name in args.guide]
    guides = [guide for guide in guides if guide.root is not None]
    for guide in guides:
        guide.CheckPage(args.version)
        guide.CheckSelfContained(pictures)
        guide.CheckExitCodes(codes)
        guide.CheckMembers(members)
    for guide in guides[1:]:
        first = guides[0]
        if guide.Sections() != first.Sections():
            problems.append(f"{guide.name} has the sections {guide.Sections()}, "
                            f"{first.name} {first.Sections()}")

    for problem in problems:
        print(problem)
    print(f"{len(args.guide)} guides checked: {len(codes)} exit codes, {len(members)} members")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
