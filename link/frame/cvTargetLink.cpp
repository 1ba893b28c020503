#include "link/frame/cvTargetLink.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/frame/Checks.h"

namespace ostrel {
namespace {

// A drain returns once the driver has handed the last bytes on; a USB adapter
// or a network port server may still be sending them. Before a speed change
// they get this long to leave at the old rate.
constexpr int kSpeedChangeSettleMs = 10;

// A name such as \\.\COM12 becomes COM12; one without COM is kept whole.
std::string LabelOf(const std::string& portName) {
    const auto at = portName.find("COM");
    return at == std::string::npos ? portName : portName.substr(at);
}

}  // namespace

cvTargetLink::cvTargetLink(const std::string& portName, int baudRate, std::atomic<std::int32_t>& sentBytes)
    : port_(std::make_unique<cvSerialPort>(portName, baudRate)), sentBytes_(sentBytes), label_(LabelOf(portName)) {
    openPort();
}

cvTargetLink::cvTargetLink(std::unique_ptr<cvSerialPort> port, std::atomic<std::int32_t>& sentBytes)
    : port_(std::move(port)), sentBytes_(sentBytes), label_(LabelOf(port_->portName())) {
    openPort();
}

cvTargetLink::~cvTargetLink() = default;

void cvTargetLink::openPort() {
    // Throwing here makes the constructor fail, so no link comes into being when the port does not
    // open.
    if (!port_->open()) {
        DebugOutput(port_->lastError());
        throw cvPortUnavailableException();
    }
    port_->setReadIntervalTimeout(0);
}

void cvTargetLink::sendAnswer(Answer answer) {
    const auto wire = WireByteOf(answer);
    if (!wire) throw cvArgumentException();
    writeRaw(&*wire, 1);
}

Answer cvTargetLink::receiveAnswer(int timeoutMs) {
    const std::uint8_t byte = readByte(timeoutMs);
    if (const auto answer = AnswerOf(byte)) return *answer;
    char line[64];
    std::snprintf(line, sizeof line, "Unknown answer %02X! on %s\n", byte, label_.c_str());
    DebugOutput(line);
    throw cvPortGarbageException();
}

std::uint8_t cvTargetLink::readByte(int timeoutMs) {
    std::uint8_t byte = 0;
    if (port_->read(&byte, 1, effective(timeoutMs)) != 1) throw cvPortTimeoutException();
    return byte;
}

int cvTargetLink::readBytes(std::uint8_t* buffer, int count, int timeoutMs) {
    // A short read shows only in the returned count, so callers must compare it; readByte throws
    // instead.
    return port_->read(buffer, count, effective(timeoutMs));
}

std::uint32_t cvTargetLink::readUint32(int timeoutMs) {
    std::uint8_t bytes[4];
    // A short number counts as garbage, not as a time-out.
    if (readBytes(bytes, 4, timeoutMs) != 4) throw cvPortGarbageException();
    return GetBigEndian32(bytes);
}

// One attempt: true with a valid frame, false after answering NAK.
bool cvTargetLink::tryReceiveFrame(std::uint8_t* buffer, int capacity, int& length, int timeoutMs) {
    std::array<std::uint8_t, 257> frame;
    frame[0] = readByte(timeoutMs);
    const int size = frame[0];
    if (size > capacity) throw cvArgumentException();
    if (readBytes(frame.data() + 1, size + 1, timeoutMs) != size + 1) throw cvPortTimeoutException();
    if (XorOf(frame.data(), static_cast<std::size_t>(size) + 2) != 0) {
        sendAnswer(Answer::Nak);
        return false;
    }
    sendAnswer(Answer::Ack);
    std::copy_n(frame.data() + 1, size, buffer);
    length = size;
    return true;
}

void cvTargetLink::receiveFrame(std::uint8_t* buffer, int capacity, int& length, int timeoutMs) {
    if (buffer == nullptr) throw cvArgumentException();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        try {
            if (tryReceiveFrame(buffer, capacity, length, timeoutMs)) return;
        } catch (const cvPortException&) {
            // A lost or garbled frame: resynchronise and let the target repeat.
        }
        resynchronise(timeoutMs);
    }
    throw cvPortTimeoutException();
}

std::int32_t cvTargetLink::writeRaw(const std::uint8_t* data, int count) {
    port_->write(data, count);
    // Repeats and answer bytes count as well; the new total is returned.
    return sentBytes_ += count;
}

void cvTargetLink::sendFrame(const std::uint8_t* payload, int length, int timeoutMs) {
    if (length < 0 || length > 255 || (payload == nullptr && length > 0)) throw cvArgumentException();
    std::array<std::uint8_t, 257> frame;
    frame[0] = static_cast<std::uint8_t>(length);
    std::copy_n(payload, length, frame.data() + 1);
    frame[length + 1] = XorOf(frame.data(), static_cast<std::size_t>(length) + 1);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        try {
            writeRaw(frame.data(), length + 2);
            const Answer answer = receiveAnswer(timeoutMs);
            if (answer == Answer::Ack) return;
            if (answer != Answer::Nak) throw cvPortGarbageException();
        } catch (const cvPortTimeoutException&) {
            // No answer: resynchronise and repeat.
        }
        resynchronise(timeoutMs);
    }
    throw cvPortTimeoutException();
}

bool cvTargetLink::resynchronise(int timeoutMs) {
    if (!port_->ctsHandshake(effective(timeoutMs))) throw cvPortTimeoutException();
    return true;
}

void cvTargetLink::stop() {
    // Set before the port is told, so code released by that request already finds it true.
    stopRequested_.store(true);
    port_->requestStop();
}

bool cvTargetLink::setSpeed(int baudRate) {
    port_->drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(kSpeedChangeSettleMs));
    if (!port_->setBaudRate(baudRate)) throw cvPortUnavailableException();
    return true;
}

}  // namespace ostrel
