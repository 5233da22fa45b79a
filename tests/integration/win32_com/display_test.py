#!/usr/bin/env python3
"""The test display keeps serving between Wine's programs: each Wine desktop of a test is the
display's only client while it runs, and the next one connects just after it has left. Each
connection here is such a next one, and must get the server's answer to its setup."""

import os
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_session import start_display  # noqa: E402

CLIENTS = 100


def connect_and_leave(display_name):
    """True when the server answered the connection setup as accepted."""
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.settimeout(10)
    try:
        client.connect("\0/tmp/.X11-unix/X" + display_name.lstrip(":"))
        # Little-endian, protocol 11.0, no authorisation.
        client.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
        answer = client.recv(8)
        return len(answer) == 8 and answer[0] == 1
    except OSError:
        return False
    finally:
        client.close()


def main():
    display = start_display()
    try:
        failed = sum(not connect_and_leave(display.name) for _ in range(CLIENTS))
    finally:
        display.stop()
    print(f"{CLIENTS - failed} of {CLIENTS} clients answered")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
