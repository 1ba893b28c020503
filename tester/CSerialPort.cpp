#include "tester/CSerialPort.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/Exceptions.h"
#include "serial/SerialLineFactory.h"
#include "settings/PortMap.h"
#include "tester/ErrorLog.h"

namespace ostrel::tamsic {

namespace {

// A write gives up after 5 s plus 50 ms a byte.
constexpr int kWriteTimeoutMs = 5000;
constexpr int kWriteMsPerByte = 50;

// Clears an eventfd: a non-blocking read returns its count and resets it.
void Reset(int eventFd) {
    eventfd_t ignored = 0;
    while (::eventfd_read(eventFd, &ignored) == 0) {
    }
}

// Runs `call` on `line`: 0, or the errno of its failure (ECANCELED when
// shutdown ended a wait, ETIMEDOUT when a write ran out of time).
template <typename Call>
int Attempt(const SerialLine& line, Call call) {
    try {
        call();
        return 0;
    } catch (const cvStopException&) {
        return ECANCELED;
    } catch (const cvPortTimeoutException&) {
        return ETIMEDOUT;
    } catch (const cvBaseException&) {
        return line.lastErrorCode() ? line.lastErrorCode() : EIO;
    }
}

}  // namespace

CSerialPort::CSerialPort() {
    try {
        shutdown_ = std::make_unique<StopEvent>();
    } catch (const cvBaseException&) {
        Log("CreateManualEvent(m_hShutdownEvent) in CSerialPort Construction", errno);
    }
    // A semaphore eventfd: each read takes one queued command.
    writeFd_ = ::eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    if (writeFd_ < 0) Log("CreateManualEvent(m_hWriteEvent) in CSerialPort Construction, Bad memory alloc", errno);
}

CSerialPort::~CSerialPort() {
    Close();
    for (int check = 0; check < 200 && IsOpen(); ++check) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (shutdown_) shutdown_->signal();
    if (thread_.joinable()) thread_.join();
    if (writeFd_ >= 0) ::close(writeFd_);
}

bool CSerialPort::Open(Receiver owner) {
    if (!shutdown_ || writeFd_ < 0) return false;
    if (thread_.joinable()) {
        if (!finished_) return false;
        thread_.join();
    }
    shutdown_->reset();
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
    if (alive_) shutdown_->signal();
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
    if (!line_->apply(Settings(baud))) {
        Log("SetCommState() when setting the baud rate", line_->lastErrorCode());
        return false;
    }
    return true;
}

template <typename Call>
int CSerialPort::OnLine(Call call) {
    std::lock_guard lock(lineMutex_);
    return Attempt(*line_, call);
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
    while (WaitAndServe()) {
    }
    EndThread();
}

bool CSerialPort::WaitAndServe() {
    // Checked in this order: shutdown first, then the line, then the queue.
    pollfd fds[3] = {{shutdown_->fd(), POLLIN, 0}, {line_->descriptor(), POLLIN, 0}, {writeFd_, POLLIN, 0}};
    if (::poll(fds, 3, moreInput_ ? 0 : -1) < 0) {
        if (errno == EINTR) return true;
        Log("poll() when waiting", errno);
        return false;
    }
    if (fds[0].revents) return false;
    if (fds[1].revents || moreInput_) return ReadAndNotify(fds[1].revents);
    if (fds[2].revents) WriteQueuedCommand();
    return true;
}

bool CSerialPort::InitPort() {
    {
        std::lock_guard lock(lineMutex_);
        line_.reset();
    }
    auto line = MakeSerialLine(PortMap::forModule().resolve("COM" + std::to_string(port_)));
    if (!OpenLine(*line)) return false;
    std::lock_guard lock(lineMutex_);
    line_ = std::move(line);
    return true;
}

bool CSerialPort::OpenLine(SerialLine& line) {
    bool opened = false;
    if (const int error = Attempt(line, [&] { opened = line.open(*shutdown_); }); !opened) {
        Log("Fail to CreateFile()", error ? error : line.lastErrorCode());
        return false;
    }
    if (!line.apply(Settings(baud_))) {
        Log("SetCommState() in InitComm", line.lastErrorCode());
        return false;
    }
    if (const int error = Attempt(line, [&] {
            line.setDtr(true);
            line.setRts(true);
        })) {
        Log("EscapeCommFunction (SETDTR)", error);
        return false;
    }
    if (const int error = Attempt(line, [&] { line.purge(true, true); })) {
        Log("PurgeComm() in InitComm", error);
        return false;
    }
    return true;
}

// 8 data bits, no parity, one stop bit, XON/XOFF off; with hardware
// handshake the line stops sending while CTS is low.
LineSettings CSerialPort::Settings(int baud) const {
    LineSettings settings;
    settings.baudRate = baud;
    settings.hardwareFlow = handshake_ == kHardwareHandshake;
    settings.keepDriverXonXoff = false;
    return settings;
}

void CSerialPort::EndThread() {
    // The shutdown stays signalled until the next Open, so that none of
    // these waits for a line that has stopped taking bytes.
    if (const int error = OnLine([this] { line_->setDtr(false); })) {
        Log("EscapeCommFunction(CLRDTR) when EndThread", error);
    }
    if (const int error = OnLine([this] { line_->purge(true, true); })) Log("PurgeComm when EndThread", error);
    {
        std::lock_guard lock(lineMutex_);
        ready_ = false;
        line_.reset();
    }
    moreInput_ = false;
    alive_ = false;
    finished_ = true;
}

bool CSerialPort::ReadAndNotify(short events) {
    Pause(50);
    received_.fill(0);
    std::size_t got = 0;
    std::size_t left = 0;
    const int error = OnLine([&] {
        got = line_->readSome(reinterpret_cast<std::uint8_t*>(received_.data()), received_.size(), 0);
        left = line_->inputLength();
    });
    if (error == ECANCELED) return false;
    if (error != 0) {
        Log("ReadFile()", error);
        return false;
    }
    moreInput_ = left > 0;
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
    const int length = lengths_[consumer_];
    const int error = OnLine([&] {
        line_->setWriteTimeout(kWriteTimeoutMs + kWriteMsPerByte * length);
        line_->write(reinterpret_cast<const std::uint8_t*>(slots_[consumer_].data()), static_cast<std::size_t>(length));
    });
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
    pollfd shutdown{shutdown_->fd(), POLLIN, 0};
    ::poll(&shutdown, 1, ms);
}

void CSerialPort::Log(const char* step, int error) const { LogSerialError(step, port_, error); }

}  // namespace ostrel::tamsic
