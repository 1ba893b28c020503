// The tester's serial port: a watcher thread opens and configures the line,
// writes the commands that the window queues (each followed by a 50 ms
// pause), hands whatever arrives to the window and closes the line on
// request. It sleeps in a single poll() on three descriptors: the shutdown
// event, the line and the write-queue eventfd.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "serial/SerialLine.h"
#include "serial/StopEvent.h"

namespace ostrel::tamsic {

class CSerialPort {
public:
    static constexpr int kSlots = 32;
    static constexpr int kSlotSize = 512;
    static constexpr int kReceiveSize = 1024;
    static constexpr int kHardwareHandshake = 2;

    // Called on the watcher thread with the bytes just read (count > 0); it
    // returns once the owner has consumed them, so the buffer is never
    // overwritten while the owner reads it.
    using Receiver = std::function<void(const char* data, int count)>;

    CSerialPort();
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Settings for the next Open.
    void SetPortNumber(int number) { port_ = number; }
    void SetBaudRate(int baud) { baud_ = baud; }
    void SetHandshake(int mode) { handshake_ = mode; }
    int PortNumber() const { return port_; }

    // Starts the watcher and returns after 40 ms; the port becomes open
    // asynchronously. Refused while a watcher still runs.
    bool Open(Receiver owner);
    // Asks the watcher to close the line; it does so asynchronously.
    void Close();
    bool IsOpen() const { return alive_ && ready_; }
    bool IsThreadAlive() const { return alive_; }

    // Queues one command (cut to 512 bytes). Nothing is queued when the
    // port is closed, the text is empty, or all 32 slots still wait to be
    // written: a waiting command is never overwritten.
    bool Queue(std::string_view command);
    // Whether a queued command is still waiting to be written.
    bool HasUnwrittenCommands() const { return pending_ > 0; }

    // Changes only the baud rate of the open line, at once.
    bool SetBaudRateNow(int baud);

private:
    void Watch();
    // One wait and what it found; false when the watcher is to end.
    bool WaitAndServe();
    bool InitPort();
    bool OpenLine(SerialLine& line);
    LineSettings Settings(int baud) const;
    void EndThread();
    bool ReadAndNotify(short events);
    void WriteQueuedCommand();
    int WriteChar();
    // Sleeps `ms` milliseconds, or less when shutdown is asked for.
    void Pause(int ms) const;
    void Log(const char* step, int error) const;
    // Runs `call` on the line under its lock: 0, or the errno of the failure
    // (ECANCELED when shutdown ended a wait, ETIMEDOUT for a write time-out).
    template <typename Call>
    int OnLine(Call call);

    std::atomic<int> port_{1};
    std::atomic<int> baud_{9600};
    std::atomic<int> handshake_{0};

    std::unique_ptr<StopEvent> shutdown_;
    int writeFd_ = -1;
    std::unique_ptr<SerialLine> line_;
    // The window changes the rate of the open line from its own thread.
    mutable std::mutex lineMutex_;
    bool moreInput_ = false;  // the line holds bytes beyond the last read

    std::array<std::array<char, kSlotSize>, kSlots> slots_{};
    std::array<int, kSlots> lengths_{};
    int producer_ = 0;             // written by the window only
    int consumer_ = 0;             // written by the watcher only
    std::atomic<int> pending_{0};  // commands queued and not yet written
    std::array<char, kReceiveSize> received_{};

    Receiver owner_;
    std::thread thread_;
    std::atomic<bool> alive_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> finished_{true};
};

}  // namespace ostrel::tamsic
