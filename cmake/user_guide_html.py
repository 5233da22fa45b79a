#!/usr/bin/env python3
"""Makes one user guide for Windows users: a Markdown source, converted by Python-Markdown's own
command (markdown_py of Debian's python3-markdown), into one HTML file that opens in any
browser with nothing beside it: the pictures it shows are embedded as data URIs, the style is
in the page, and there is no script.

  user_guide_html.py --markdown-py PROGRAM --language LANG --version VERSION
                     --pictures FOLDER --output FILE SOURCE.md

@PROJECT_VERSION@ in the source becomes VERSION. Every picture the source names must be a PNG
file in FOLDER. The page is written as XHTML-style HTML (each element closed), UTF-8, with
Windows line ends, so that it is also well-formed XML and every editor shows it."""
import argparse
import base64
import html
import json
import os
import re
import subprocess
import sys
import tempfile

STYLE = """
body { font-family: "Segoe UI", Tahoma, Arial, sans-serif; line-height: 1.5; color: #1a1a1a;
       max-width: 52em; margin: 0 auto; padding: 1em 1.5em 3em; }
h1 { font-size: 1.7em; margin-bottom: 0.2em; }
h2 { font-size: 1.35em; margin-top: 2em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1.1em; margin-top: 1.5em; }
code, pre { font-family: Consolas, "Courier New", monospace; font-size: 0.95em; }
code { background: #f2f2f2; padding: 0 0.2em; }
pre { background: #f2f2f2; border: 1px solid #ddd; padding: 0.6em 0.8em; overflow-x: auto; }
pre code { background: none; padding: 0; }
table { border-collapse: collapse; margin: 0.8em 0; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #f2f2f2; }
img { border: 1px solid #999; }
.toc { background: #f8f8f8; border: 1px solid #ddd; padding: 0.2em 1em; }
.toc ul { margin: 0.3em 0; }
@media print { body { max-width: none; } a { color: inherit; text-decoration: none; } }
""".strip("\n")

PAGE = """<!DOCTYPE html>
<html lang="{language}">
<head>
<meta charset="utf-8" />
<meta name="viewport" content="width=device-width, initial-scale=1" />
<title>{title}</title>
<style>
{style}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def Convert(markdown_py, source):
    """The body of the page, as Python-Markdown writes it."""
    with tempfile.TemporaryDirectory(prefix="user-guide-") as scratch:
        configs = os.path.join(scratch, "extensions.json")
        with open(configs, "w", encoding="utf-8") as out:
            json.dump({"toc": {"toc_depth": "2-2"}}, out)
        result = subprocess.run(
            [markdown_py, "-e", "utf-8", "-o", "xhtml", "-x", "extra", "-x", "toc", "-x",
             "sane_lists", "-c", configs],
            input=source.encode("utf-8"), capture_output=True)
    if result.returncode != 0:
        sys.exit(f"user_guide_html.py: {markdown_py} failed: "
                 f"{result.stderr.decode('utf-8', 'replace').strip()}")
    return result.stdout.decode("utf-8")


def EmbedPictures(body, folder):
    """Every picture's file replaced by its data; a picture that is not there stops the build."""
    def Embed(match):
        name = html.unescape(match.group(2))
        if name.startswith("data:"):
            return match.group(0)
        path = os.path.join(folder, os.path.basename(name))
        if not name.lower().endswith(".png") or not os.path.isfile(path):
            sys.exit(f"user_guide_html.py: the picture {name} is not a PNG file in {folder}")
        with open(path, "rb") as picture:
            data = base64.b64encode(picture.read()).decode("ascii")
        return f'{match.group(1)}"data:image/png;base64,{data}"'

    return re.sub(r'(<img\b[^>]*?\bsrc=)"([^"]*)"', Embed, body)


def Title(body):
    match = re.search(r"<h1[^>]*>(.*?)</h1>", body, re.DOTALL)
    if not match:
        sys.exit("user_guide_html.py: the guide has no title (a first-level heading)")
    return html.escape(html.unescape(re.sub(r"<[^>]+>", "", match.group(1))).strip(), quote=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--markdown-py", required=True)
    parser.add_argument("--language", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--pictures", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("source")
    args = parser.parse_args()

    with open(args.source, encoding="utf-8") as source:
        text = source.read().replace("@PROJECT_VERSION@", args.version)
    body = EmbedPictures(Convert(args.markdown_py, text).strip("\n"), args.pictures)
    page = PAGE.format(language=args.language, title=Title(body), style=STYLE, body=body)

    # Written in the folder above and then moved in, so that a build that stops half-way leaves
    # nothing in the documents' folder, every file of which is shipped.
    folder = os.path.dirname(os.path.abspath(args.output))
    os.makedirs(folder, exist_ok=True)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", newline="\r\n",
                                     dir=os.path.dirname(folder), suffix=".part",
                                     delete=False) as out:
        out.write(page)
    os.chmod(out.name, 0o644)
    os.replace(out.name, args.output)


if __name__ == "__main__":
    main()
