"""The Linux side of loopback for the Windows tests: what the network plug-in sends there."""

import socket
import threading


class Receiver:
    """Collects every datagram that reaches ADDRESS:3333 until stopped, those that arrived
    after the last look included."""

    def __init__(self, address):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind((address, 3333))
        self.socket.settimeout(0.2)
        self.datagrams = []
        self.running = True
        self.thread = threading.Thread(target=self._receive)
        self.thread.start()

    def _receive(self):
        while self.running:
            try:
                self.datagrams.append(self.socket.recv(2048))
            except socket.timeout:
                pass

    def stop(self):
        self.running = False
        self.thread.join()
        self.socket.setblocking(False)
        try:
            while True:
                self.datagrams.append(self.socket.recv(2048))
        except BlockingIOError:
            pass
        self.socket.close()
