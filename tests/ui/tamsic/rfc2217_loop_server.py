"""An RFC 2217 server from python3-serial in front of a loopback port: what
the client writes comes back to it. Prints its TCP port, then the port's
settings each time they change, and ends when the client disconnects."""
import socket
import threading

import serial
import serial.rfc2217


def settings(port):
    return "baudrate=%d bytesize=%d parity=%s stopbits=%s rtscts=%s dtr=%s rts=%s" % (
        port.baudrate, port.bytesize, port.parity, port.stopbits, port.rtscts, port.dtr, port.rts)


class Connection:
    """The socket as the port manager writes to it."""

    def __init__(self, sock):
        self.sock = sock

    def write(self, data):
        self.sock.sendall(data)


def main():
    port = serial.serial_for_url("loop://", timeout=0.05)
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print("listening %d" % server.getsockname()[1], flush=True)
    connection, _ = server.accept()
    manager = serial.rfc2217.PortManager(port, Connection(connection))
    done = threading.Event()

    def back_to_client():
        while not done.is_set():
            data = port.read(1024)
            if data:
                connection.sendall(b"".join(manager.escape(data)))

    threading.Thread(target=back_to_client, daemon=True).start()
    last = None
    while True:
        data = connection.recv(1024)
        if not data:
            break
        port.write(b"".join(manager.filter(data)))
        if settings(port) != last:
            last = settings(port)
            print(last, flush=True)
    done.set()


main()
