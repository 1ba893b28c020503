#include "tester/SerialPort.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "tester/ErrorLog.h"
#include "tester/PortMap.h"

namespace ostrel::tamsic {

namespace {

// Clears an eventfd: a non-blocking read returns its count and resets it.
void Reset(int eventFd) {
    eventfd_t ignored = 0;
    while (::eventfd_read(eventFd, &ignored) == 0) {
    }
}

}  // namespace

CSerialPort::CSerialPort() {
    shutdownFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (shutdownFd_ < 0) Log("CreateManualEvent(m_hShutdownEvent) in CSerialPort Construction", errno);
    // A semaphore eventfd: each read takes one queued command.
    writeFd_ = ::eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    if (writeFd_ < 0) Log("CreateManualEvent(m_hWriteEvent) in CSerialPort Construction, Bad memory alloc", errno);
}

CSerialPort::~CSerialPort() {
    Close();
    for (int check = 0; check < 200 && IsOpen(); ++check) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (shutdownFd_ >= 0) ::eventfd_write(shutdownFd_, 1);
    if (thread_.joinable()) thread_.join();
    if (shutdownFd_ >= 0) ::close(shutdownFd_);
    if (writeFd_ >= 0) ::close(writeFd_);
}

bool CSerialPort::Open(Receiver owner) {
    if (shutdownFd_ < 0 || writeFd_ < 0) return false;
    if (thread_.joinable()) {
        if (!finished_) return false;
        thread_.join();
    }
    Reset(shutdownFd_);
    // Commands left from an earlier session are not sent to this one.
    Reset(writeFd_);
    producer_ = consumer_ = 0;
    pending_ = 0;
    owner_ = std::move(owner);
    finished_ = false;
    // Alive from here on, so that a Close right after Open is not lost.
    alive_ = true;
    thread_ = std::thread(&CSerialPort::Watch, this);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    return true;
}

void CSerialPort::Close() {
    if (alive_) ::eventfd_write(shutdownFd_, 1);
}

bool CSerialPort::Queue(std::string_view command) {
    if (!IsOpen() || command.empty()) return false;
    if (pending_ == kSlots) {
        Log("Queue() with every slot waiting", ENOBUFS);
        return false;
    }
    const auto length = std::min<std::size_t>(command.size(), kSlotSize);
    slots_[producer_].fill(0);
    std::memcpy(slots_[producer_].data(), command.data(), length);
    lengths_[producer_] = static_cast<int>(length);
    producer_ = (producer_ + 1) % kSlots;
    ++pending_;
    ::eventfd_write(writeFd_, 1);
    return true;
}

bool CSerialPort::SetBaudRateNow(int baud) {
    std::lock_guard lock(lineMutex_);
    if (!IsOpen() || !line_) return false;
    if (const int error = line_->setBaudRate(baud)) {
        Log("SetCommState() when setting the baud rate", error);
        return false;
    }
    return true;
}

void CSerialPort::Watch() {
    ready_ = false;
    if (!InitPort()) {
        ready_ = false;
        alive_ = false;
        finished_ = true;
        return;
    }
    ready_ = true;
    for (;;) {
        // Checked in this order: shutdown first, then the line, then the queue.
        pollfd fds[3] = {{shutdownFd_, POLLIN, 0}, {line_->descriptor(), POLLIN, 0}, {writeFd_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            Log("poll() when waiting", errno);
            EndThread();
            return;
        }
        if (fds[0].revents) {
            EndThread();
            return;
        }
        if (fds[1].revents) {
            if (!ReadAndNotify(fds[1].revents)) {
                EndThread();
                return;
            }
        } else if (fds[2].revents) {
            WriteQueuedCommand();
        }
    }
}

bool CSerialPort::InitPort() {
    {
        std::lock_guard lock(lineMutex_);
        line_.reset();
    }
    int error = 0;
    auto line = OpenSerialLine(DeviceOfPort(port_), error);
    if (!line) {
        Log("Fail to CreateFile()", error);
        return false;
    }
    if ((error = line->configure(baud_, handshake_ == kHardwareHandshake)) != 0) {
        Log("SetCommState() in InitComm", error);
        return false;
    }
    if ((error = line->setDtr(true)) != 0 || (error = line->setRts(true)) != 0) {
        Log("EscapeCommFunction (SETDTR)", error);
        return false;
    }
    if ((error = line->purge()) != 0) {
        Log("PurgeComm() in InitComm", error);
        return false;
    }
    std::lock_guard lock(lineMutex_);
    line_ = std::move(line);
    return true;
}

void CSerialPort::EndThread() {
    Reset(shutdownFd_);
    if (const int error = line_->setDtr(false)) Log("EscapeCommFunction(CLRDTR) when EndThread", error);
    if (const int error = line_->purge()) Log("PurgeComm when EndThread", error);
    {
        std::lock_guard lock(lineMutex_);
        ready_ = false;
        line_.reset();
    }
    alive_ = false;
    finished_ = true;
}

bool CSerialPort::ReadAndNotify(short events) {
    Pause(50);
    received_.fill(0);
    std::size_t got = 0;
    if (const int error = line_->read(received_.data(), received_.size(), got)) {
        Log("ReadFile()", error);
        return false;
    }
    if (got == 0 && (events & (POLLHUP | POLLERR))) {
        // The device went away (a removed adapter, a closed pty): nothing
        // more will come, and polling it again would never sleep.
        Log("ReadFile()", EIO);
        return false;
    }
    if (got > 0 && owner_) owner_(received_.data(), static_cast<int>(got));
    return true;
}

void CSerialPort::WriteQueuedCommand() {
    eventfd_t one = 0;
    if (::eventfd_read(writeFd_, &one) != 0) return;
    // A command that keeps failing is given up after 11 attempts and stays
    // the next one to write.
    for (int attempt = 0; attempt < 11; ++attempt) {
        const int error = WriteChar();
        if (error == 0 || error == ECANCELED) return;
        Log(" WriteChar() Error occurs", error);
    }
}

int CSerialPort::WriteChar() {
    const int error = line_->write(slots_[consumer_].data(), lengths_[consumer_], shutdownFd_);
    if (error != 0) {
        if (error != ECANCELED) Log("WriteFile()", error);
        return error;
    }
    consumer_ = (consumer_ + 1) % kSlots;
    // The command counts as written after the pause, when its bytes have
    // left the line: a rate change after it cannot garble them.
    Pause(50);
    --pending_;
    return 0;
}

void CSerialPort::Pause(int ms) const {
    pollfd shutdown{shutdownFd_, POLLIN, 0};
    ::poll(&shutdown, 1, ms);
}

void CSerialPort::Log(const char* step, int error) const { LogSerialError(step, port_, error); }

}  // namespace ostrel::tamsic
