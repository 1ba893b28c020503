// The channel to the RAM downloader in the module: one-byte answer codes and
// length-prefixed frames with an XOR check, each acknowledged and repeated
// after a CTS handshake when it is refused or lost. It owns the job's port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "link/frame/Answers.h"
#include "link/frame/LinkTimeouts.h"
#include "link/port/cvSerialPort.h"

namespace ostrel {

class cvTargetLink {
public:
    // Opens the port at the rate with 8 data bits, no parity, one stop bit
    // and no flow control; a port that cannot be opened raises
    // cvPortUnavailableException and leaves a diagnostic line that says why.
    cvTargetLink(const std::string& portName, int baudRate, std::atomic<std::int32_t>& sentBytes);
    // The same over a port made elsewhere.
    cvTargetLink(std::unique_ptr<cvSerialPort> port, std::atomic<std::int32_t>& sentBytes);
    virtual ~cvTargetLink();
    cvTargetLink(const cvTargetLink&) = delete;
    cvTargetLink& operator=(const cvTargetLink&) = delete;

    static constexpr int kAttempts = 20;

    virtual void sendAnswer(Answer answer);
    // Unknown bytes raise cvPortGarbageException after a diagnostic line.
    virtual Answer receiveAnswer(int timeoutMs);
    virtual std::uint8_t readByte(int timeoutMs);
    virtual int readBytes(std::uint8_t* buffer, int count, int timeoutMs);
    virtual void receiveFrame(std::uint8_t* buffer, int capacity, int& length, int timeoutMs);
    // Returns the job's sent-bytes count after adding count.
    virtual std::int32_t writeRaw(const std::uint8_t* data, int count);
    virtual void sendFrame(const std::uint8_t* payload, int length, int timeoutMs);
    virtual bool resynchronise(int timeoutMs);
    // Safe from any thread: ends the running and every later port wait.
    virtual void stop();
    virtual bool setSpeed(int baudRate);

    // A 32-bit big-endian value; fewer than 4 bytes raise cvPortGarbageException.
    std::uint32_t readUint32(int timeoutMs);

    cvSerialPort& port() { return *port_; }
    // The port name from its first "COM" on, for diagnostics.
    const std::string& label() const { return label_; }
    bool stopRequested() const { return stopRequested_.load(); }

    // What a negative time-out means (25000 ms unless the job widens it);
    // tests shorten it.
    void setDefaultTimeout(int ms) { defaultTimeoutMs_ = ms; }

private:
    void openPort();
    int effective(int timeoutMs) const { return timeoutMs < 0 ? defaultTimeoutMs_ : timeoutMs; }
    bool tryReceiveFrame(std::uint8_t* buffer, int capacity, int& length, int timeoutMs);

    std::unique_ptr<cvSerialPort> port_;
    std::atomic<std::int32_t>& sentBytes_;
    std::string label_;
    std::atomic<bool> stopRequested_{false};
    int defaultTimeoutMs_ = LinkTimeouts{}.linkDefaultMs;
};

}  // namespace ostrel
