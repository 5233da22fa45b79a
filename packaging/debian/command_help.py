#!/usr/bin/env python3
"""Writes a help2man include file with a COMMANDS section: the --help of each command of a
program (dmxmon listen, dmxmon poll), as the program prints it, so that the man page carries
what the program's own --help only points to.

  command_help.py OUT PROGRAM COMMAND..."""
import subprocess
import sys


def roff(text):
    """Lines as roff shows them verbatim: backslashes escaped, no line read as a request."""
    lines = []
    for line in text.replace("\\", "\\e").splitlines():
        lines.append("\\&" + line if line.startswith((".", "'")) else line)
    return "\n".join(lines)


def main():
    out, program, *commands = sys.argv[1:]
    name = program.rsplit("/", 1)[-1]
    parts = ["[COMMANDS]"]
    for command in commands:
        help_text = subprocess.run([program, command, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        parts += [f'.SS "{name} {command}"', ".nf", roff(help_text.strip()), ".fi"]
    with open(out, "w", encoding="utf-8") as file:
        file.write("\n".join(parts) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
