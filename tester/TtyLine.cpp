/*
 * Drives a local serial device through termios and hands each outcome back as 0 or an errno value.
 * Open locks the device and keeps the settings it finds, and the destructor puts them back. In
 * between, configure sets the raw mode and the speed, while setBaudRate reads the current settings
 * again and changes nothing but the speed. Reading takes what has already arrived and does not
 * wait; writing goes to WriteWithTimeout with the same descriptor.
 */
#include "tester/TtyLine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ostrel::tamsic {

namespace {

// termios takes these constants and not plain numbers, so a rate missing here, such as 14400, ends
// as EINVAL.
constexpr std::pair<int, speed_t> kSpeeds[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

int SetSpeed(termios& settings, int baud) {
    const auto* found = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                     [baud](const auto& entry) { return entry.first == baud; });
    if (found == std::end(kSpeeds)) return EINVAL;
    cfsetispeed(&settings, found->second);
    cfsetospeed(&settings, found->second);
    return 0;
}

}  // namespace

std::unique_ptr<TtyLine> TtyLine::Open(const std::string& path, int& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // The port is ours alone: a second opener (of this or any program that
    // locks its ports) is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is copied before close, which may overwrite it. A lock held elsewhere becomes
        // EBUSY.
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return nullptr;
    }
    ::ioctl(fd, TIOCEXCL);
    auto line = std::unique_ptr<TtyLine>(new TtyLine(fd));
    // A failed query does not refuse the port; the destructor then has nothing to restore.
    line->haveOriginal_ = ::tcgetattr(fd, &line->original_) == 0;
    return line;
}

TtyLine::~TtyLine() {
    // Leave the device as we found it, open to others again.
    if (haveOriginal_) ::tcsetattr(fd_, TCSANOW, &original_);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

int TtyLine::configure(int baud, bool hardwareHandshake) {
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) return errno;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD | (hardwareHandshake ? CRTSCTS : 0);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0, a read returns at once with whatever is there.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // The rate is checked before tcsetattr, so an unknown one leaves the device as it was.
    if (const int error = SetSpeed(settings, baud)) return error;
    return ::tcsetattr(fd_, TCSANOW, &settings) == 0 ? 0 : errno;
}

int TtyLine::setBaudRate(int baud) {
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) return errno;
    if (const int error = SetSpeed(settings, baud)) return error;
    return ::tcsetattr(fd_, TCSANOW, &settings) == 0 ? 0 : errno;
}

int TtyLine::setModemLine(int bit, bool on) {
    // Both requests touch just the given bit, so DTR and RTS can change independently.
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return 0;
    // A pseudo-terminal has no modem lines; that is not a fault of the line.
    return errno == ENOTTY || errno == EINVAL ? 0 : errno;
}

int TtyLine::setDtr(bool on) { return setModemLine(TIOCM_DTR, on); }

int TtyLine::setRts(bool on) { return setModemLine(TIOCM_RTS, on); }

int TtyLine::purge() { return ::tcflush(fd_, TCIOFLUSH) == 0 ? 0 : errno; }

int TtyLine::read(char* data, std::size_t size, std::size_t& got) {
    got = 0;
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) return errno;
    // An empty queue is success with got at 0. With 10 bytes waiting and room for 256, the read
    // below asks for 10.
    if (waiting <= 0) return 0;
    const ssize_t count = ::read(fd_, data, std::min(size, static_cast<std::size_t>(waiting)));
    if (count < 0) return errno == EAGAIN || errno == EINTR ? 0 : errno;
    got = static_cast<std::size_t>(count);
    return 0;
}

int TtyLine::write(const char* data, std::size_t size, int stopFd) {
    return WriteWithTimeout(fd_, data, size, stopFd);
}

}  // namespace ostrel::tamsic
