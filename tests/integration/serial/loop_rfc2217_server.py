#!/usr/bin/python3
"""An RFC 2217 server from python3-serial over a loop-back port: what the
client sends comes back, CTS follows RTS and DSR follows DTR. It prints
"port <n>" when it listens, then one "state ..." line whenever the line
settings or control lines change, serves one client until it leaves and
prints "closed" when the client ended the connection in order."""
import select
import socket
import sys

import serial
import serial.rfc2217


def state_of(port):
    return "state baud={} bytesize={} parity={} stopbits={} rtscts={} rts={} dtr={} break={}".format(
        port.baudrate, port.bytesize, port.parity, port.stopbits, int(port.rtscts),
        int(port.rts), int(port.dtr), int(port.break_condition))


class Connection:
    def __init__(self, sock):
        self.sock = sock

    def write(self, data):
        self.sock.sendall(data)


def main():
    port = serial.serial_for_url("loop://", timeout=0, do_not_open=True)
    port.rts = True
    port.dtr = True
    port.open()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("port {}".format(listener.getsockname()[1]), flush=True)
    listener.settimeout(30)
    client, _ = listener.accept()
    client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    manager = serial.rfc2217.PortManager(port, Connection(client))
    last = None
    while True:
        readable, _, _ = select.select([client], [], [], 0.005)
        if readable:
            data = client.recv(4096)
            if not data:
                print("closed", flush=True)
                break
            port.write(b"".join(manager.filter(data)))
        waiting = port.in_waiting
        if waiting:
            client.sendall(b"".join(manager.escape(port.read(waiting))))
        manager.check_modem_lines()
        state = state_of(port)
        if state != last:
            print(state, flush=True)
            last = state


if __name__ == "__main__":
    sys.exit(main())
