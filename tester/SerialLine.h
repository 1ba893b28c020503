// One serial line, either a local tty device or a network port reached over
// RFC 2217. The port watcher sees only this interface. Every operation
// returns 0 on success or the errno value of the failing system call.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace ostrel::tamsic {

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // The descriptor that becomes readable when something arrives.
    virtual int descriptor() const = 0;

    // 8 data bits, no parity, one stop bit at `baud`; with hardware
    // handshake the line stops sending while CTS is low.
    virtual int configure(int baud, bool hardwareHandshake) = 0;
    virtual int setBaudRate(int baud) = 0;
    virtual int setDtr(bool on) = 0;
    virtual int setRts(bool on) = 0;
    // Drops everything still waiting in both directions.
    virtual int purge() = 0;

    // Reads at most `size` received data bytes without waiting; `got` is 0
    // when nothing has arrived. A line that has gone away is an error.
    virtual int read(char* data, std::size_t size, std::size_t& got) = 0;

    // Writes every byte, giving up after the write time-out (5 s plus 50 ms
    // a byte) or as soon as `stopFd` becomes readable (ECANCELED).
    virtual int write(const char* data, std::size_t size, int stopFd) = 0;
};

// Opens a device path or an rfc2217://host:port URL for exclusive use.
// Returns null and sets `error` when that fails.
std::unique_ptr<SerialLine> OpenSerialLine(const std::string& device, int& error);

// Writes all of `data` to the non-blocking descriptor `fd` within the write
// time-out; `stopFd` (or -1) ends the wait early. A socket is written without
// SIGPIPE, so a server that went away is an error, not the end of the program.
int WriteWithTimeout(int fd, const char* data, std::size_t size, int stopFd, bool socket = false);

}  // namespace ostrel::tamsic
