/*
 * Drives a Linux tty through one non-blocking descriptor. open() claims the device and saves its
 * settings, apply() switches it to raw mode at the wanted speed and framing, and close() puts
 * everything back. Reads poll before they read, while writes try first and wait only when the
 * driver's buffer is full; both waits take the StopEvent handed to open(), which must therefore
 * outlive the session. Once a call finds the device gone, `gone_` makes later reads, writes,
 * drains, length queries and apply() throw without touching the descriptor, until the next open()
 * clears it.
 */
#include "serial/TtyLine.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "serial/DeviceAccess.h"

namespace ostrel {
namespace {

struct SpeedRow {
    int rate;
    speed_t code;
};

// The B constants are codes, not the rates themselves, so a rate has to be looked up. B0 is left
// out because it means hang up to termios.
constexpr SpeedRow kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// An exact match or nothing: 14400 has no row, so apply() fails with "no such speed" instead of
// choosing a neighbour.
std::optional<speed_t> SpeedCode(int rate) {
    for (const auto& row : kSpeeds)
        if (row.rate == rate) return row.code;
    return std::nullopt;
}

// Sizes other than 5, 6 and 7 come out as 8 bits without an error.
tcflag_t SizeFlag(int dataBits) {
    switch (dataBits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

// What a tty says once its device is gone: a USB adapter pulled out, a
// pseudo-terminal whose other side closed.
bool MeansDeviceGone(int error) { return error == EIO || error == ENODEV || error == ENXIO; }

// Modem inputs change seldom; this is how often a CTS wait looks again.
constexpr int kModemPollMs = 2;

}  // namespace

TtyLine::TtyLine(std::string devicePath) : path_(std::move(devicePath)) {}

// Restores and releases a device that is still open; after an explicit close() this does nothing.
TtyLine::~TtyLine() { close(); }

// Common exit for each failed step of open(). The error number arrives by value, so the system
// calls made here cannot overwrite it.
bool TtyLine::refuseOpen(int error) {
    if (fd_ >= 0) {
        ::close(fd_);
        // With fd_ at -1 a later close() returns early, and so never writes back a `saved_` that
        // open() had not filled yet.
        fd_ = -1;
    }
    const std::string named = NamedWithLink(path_);
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            if (const std::string dangling = DanglingLinkReason(path_); !dangling.empty()) return fail(dangling, error);
            return fail(named + " does not exist", error);
        case EIO: return fail(named + " has no serial device behind it", error);
        // A refused flock gives EWOULDBLOCK and an exclusive tty gives EBUSY; both are reported as
        // EBUSY, so callers have one code for a device in use.
        case EBUSY:
        case EWOULDBLOCK: return fail(named + " is in use by another program" + HoldersOf(path_), EBUSY);
        case EACCES:
        case EPERM: return fail("no permission to open " + named + AccessAdvice(path_), error);
        case ENOTTY: return fail(named + " is not a serial device", error);
        default: return fail("cannot open " + named + ": " + std::strerror(error), error);
    }
}

// Sorts a failed system call into a vanished device or another broken line. It never returns, so
// callers need no code after it. The descriptor stays open here; close() releases it.
void TtyLine::failed(int error) {
    if (MeansDeviceGone(error)) {
        // Set before the throw, so that the next call reports the same cause instead of trying the
        // dead descriptor.
        gone_ = true;
        lost();
    }
    broken(error);
}

// Also called directly when `gone_` is already set. The code is ENODEV whichever error revealed
// the loss, so EIO and ENXIO look the same to callers.
void TtyLine::lost() {
    lastError_ = messagePrefix_ + named_ + " is gone: the device was removed or its adapter unplugged";
    lastErrorCode_ = ENODEV;
    throw cvPortGoneException(lastError_);
}

// Each step relies on the one before: the terminal check comes before the terminal ioctls, and
// both locks are held before the settings are saved and changed. A failure at any of them goes
// through refuseOpen(), which leaves the line closed.
bool TtyLine::open(const StopEvent& stop) {
    close();
    stop_ = &stop;
    gone_ = false;
    // Taken while the device should still be there; lost() needs this text at a time when the path
    // may no longer lead anywhere.
    named_ = NamedWithLink(path_);
    // O_NONBLOCK keeps open() from waiting for a carrier and lets reads and writes return EAGAIN.
    // O_NOCTTY stops the device from becoming the controlling terminal, and O_CLOEXEC keeps the
    // descriptor, and the flock tied to it, out of programs started later.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return refuseOpen(errno);
    if (!::isatty(fd_)) return refuseOpen(ENOTTY);
    // TIOCEXCL keeps out other openers; the flock keeps out programs that
    // open with the same courtesy before we set TIOCEXCL.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return refuseOpen(errno);
    if (::ioctl(fd_, TIOCEXCL) != 0) return refuseOpen(errno);
    if (::tcgetattr(fd_, &saved_) != 0) return refuseOpen(errno);
    ::tcflush(fd_, TCIOFLUSH);
    if (askLowLatency_) enterLowLatency();
    return true;
}

// Not an error when refused: the line works, each answer may only wait for
// the adapter's latency timer.
void TtyLine::enterLowLatency() {
    serial_struct serial{};
    if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0) {
        DebugOutput(path_ + ": the driver has no low-latency mode (" + std::strerror(errno) +
                    "); answers may wait for its latency timer");
        return;
    }
    // Already on before this session: nothing is saved, so close() leaves the mode on.
    if ((serial.flags & ASYNC_LOW_LATENCY) != 0) return;
    const int previous = serial.flags;
    serial.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd_, TIOCSSERIAL, &serial) != 0) {
        DebugOutput(path_ + ": the driver refused the low-latency mode (" + std::strerror(errno) +
                    "); answers may wait for its latency timer");
        return;
    }
    // Recorded only after the driver accepted the change, so restoreLatency() acts only when there
    // is something to undo.
    savedSerialFlags_ = previous;
}

void TtyLine::restoreLatency() {
    if (!savedSerialFlags_) return;
    serial_struct serial{};
    // The structure is read afresh so that only the flags go back; its other fields keep their
    // present values.
    if (::ioctl(fd_, TIOCGSERIAL, &serial) == 0) {
        serial.flags = *savedSerialFlags_;
        ::ioctl(fd_, TIOCSSERIAL, &serial);
    }
    // Cleared even if the driver refused, so these flags cannot be applied to a later session.
    savedSerialFlags_.reset();
}

// Discards unsent output, so a caller that needs its last bytes sent must call drain() first.
// Latency flags and termios settings are restored while the locks are still held, before another
// program can take the device.
void TtyLine::close() {
    if (fd_ < 0) return;
    restoreLatency();
    ::tcflush(fd_, TCIOFLUSH);
    ::tcsetattr(fd_, TCSANOW, &saved_);
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

// Reports failure in two ways: false for a closed line, an unknown speed or refused settings, and
// an exception when the device is gone. The speed is checked before the device is touched. The
// present settings are read first, so flags not named below keep their state.
bool TtyLine::apply(const LineSettings& settings) {
    if (fd_ < 0) return fail(path_ + " is not open");
    const auto speed = SpeedCode(settings.baudRate);
    if (!speed) return fail(path_ + ": no such speed " + std::to_string(settings.baudRate));
    termios tio{};
    if (gone_) lost();
    if (::tcgetattr(fd_, &tio) != 0) {
        if (MeansDeviceGone(errno)) failed(errno);
        return fail(path_ + ": cannot read the line settings", errno);
    }

    // Binary: no input or output processing, no echo, no signals.
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Everything chosen below is cleared first, so no bit of an earlier apply() survives. 7 data
    // bits, odd parity and 2 stop bits then give CS7, PARENB, PARODD and CSTOPB; 8 bits without
    // parity and 1 stop bit give CS8 alone.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a cable without it works; CREAD enables the receiver.
    tio.c_cflag |= CREAD | CLOCAL | SizeFlag(settings.dataBits);
    if (settings.parity != Parity::None) {
        tio.c_cflag |= PARENB;
        tio.c_iflag |= INPCK;
        if (settings.parity == Parity::Odd) tio.c_cflag |= PARODD;
    }
    if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
    if (settings.hardwareFlow) tio.c_cflag |= CRTSCTS;
    // Switching software flow off leaves IXON/IXOFF as the driver had them.
    if (settings.softwareFlow)
        tio.c_iflag |= IXON | IXOFF;
    else if (!settings.keepDriverXonXoff)
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // These two characters have an effect only while IXON or IXOFF is set.
    tio.c_cc[VSTART] = 0x02;
    tio.c_cc[VSTOP] = 0x01;
    // With VMIN and VTIME both 0 the driver does no waiting of its own; the time-out in readSome()
    // is kept by poll alone.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, *speed);
    cfsetospeed(&tio, *speed);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        if (MeansDeviceGone(errno)) failed(errno);
        return fail(path_ + ": the driver refused the line settings", errno);
    }
    // Under hardware flow control the driver moves RTS itself; otherwise it is raised here so that
    // the other side may send.
    if (!settings.hardwareFlow) setRts(true);
    return true;
}

// Returns as soon as some bytes are there, possibly fewer than `count`, and 0 on time-out. A
// negative time-out waits without limit; 0 looks once.
std::size_t TtyLine::readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) {
    if (fd_ < 0) throw cvPortUnavailableException();
    if (gone_) lost();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // Recomputed on each pass so that retries do not extend the total: with 100 ms allowed and
        // a fruitless wake-up after 30, about 70 remain. The floor of 0 matters, as a negative
        // value would mean no limit.
        int wait = -1;
        if (timeoutMs >= 0)
            wait = static_cast<int>(std::max<long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                       .count()));
        if (WaitForFd(fd_, POLLIN, *stop_, wait) == WaitResult::TimedOut) return 0;
        const ssize_t n = ::read(fd_, buffer, count);
        if (n > 0) return static_cast<std::size_t>(n);
        // Readable with nothing to read is a hang-up: the device is gone.
        if (n == 0) failed(EIO);
        if (errno != EAGAIN && errno != EINTR) failed(errno);
        // The time was already used up, so an empty read ends the call rather than starting
        // another pass.
        if (wait == 0) return 0;
    }
}

void TtyLine::write(const std::uint8_t* data, std::size_t count) {
    if (fd_ < 0) throw cvPortUnavailableException();
    if (gone_) lost();
    // Taken once, so it bounds the whole write and not each wait.
    const Deadline deadline = writeDeadline();
    while (count > 0) {
        const ssize_t n = ::write(fd_, data, count);
        if (n < 0) {
            if (errno == EAGAIN) {
                waitForRoom(fd_, *stop_, deadline);
                continue;
            }
            if (errno == EINTR) continue;
            failed(errno);
        }
        // The driver may take only part: if 64 of 100 bytes go, the next pass offers the remaining
        // 36.
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

void TtyLine::drain() {
    if (fd_ < 0) throw cvPortUnavailableException();
    if (gone_) lost();
    while (::tcdrain(fd_) != 0)
        if (errno != EINTR) failed(errno);
}

std::size_t TtyLine::inputLength() {
    if (fd_ < 0) throw cvPortUnavailableException();
    int waiting = 0;
    if (gone_) lost();
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) failed(errno);
    return static_cast<std::size_t>(waiting);
}

// Unlike the data calls, this does nothing on a closed line instead of throwing.
void TtyLine::purge(bool input, bool output) {
    if (fd_ < 0) return;
    if (input && output)
        ::tcflush(fd_, TCIOFLUSH);
    else if (input)
        ::tcflush(fd_, TCIFLUSH);
    else if (output)
        ::tcflush(fd_, TCOFLUSH);
}

// A line without modem lines (a pseudo-terminal) refuses these ioctls; the
// CTS wait reports that, so the outputs are set where they exist.
void TtyLine::setModemBit(int bit, bool on) {
    if (fd_ < 0) throw cvPortUnavailableException();
    ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
}

void TtyLine::setRts(bool on) { setModemBit(TIOCM_RTS, on); }
void TtyLine::setDtr(bool on) { setModemBit(TIOCM_DTR, on); }

// The break lasts until it is switched off again, so the caller decides its length.
void TtyLine::setBreak(bool on) {
    if (fd_ < 0) throw cvPortUnavailableException();
    ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
}

void TtyLine::setXonState(bool on) {
    if (fd_ < 0) throw cvPortUnavailableException();
    ::tcflow(fd_, on ? TCOON : TCOOFF);
}

// Empty when the driver cannot report its modem lines, which differs from both inputs being off.
std::optional<ModemStatus> TtyLine::modemStatus() {
    if (fd_ < 0) throw cvPortUnavailableException();
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) return std::nullopt;
    return ModemStatus{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0};
}

// TIOCMIWAIT cannot be woken by the stop event, so the inputs are re-read in
// short slices while the stop event is polled.
void TtyLine::waitModemChange(int timeoutMs) {
    const auto start = modemStatus();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The stop event serves as the awaited descriptor too, so this is a sleep that a stop ends
        // by exception. With 5 ms left the slice is 2 ms; with 1 ms left it is 1.
        WaitForFd(stop_->fd(), POLLIN, *stop_, static_cast<int>(std::min<long>(left.count(), kModemPollMs)));
        // On a line without modem inputs both sides are empty and equal, so the wait runs its full
        // time.
        if (modemStatus() != start) return;
    }
}

}  // namespace ostrel
