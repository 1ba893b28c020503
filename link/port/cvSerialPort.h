// The one object through which the download engine touches a module: a
// serial line opened exclusively, with timed reads that a stop request ends
// at once, modem lines, break, and the CTS handshake that resynchronises the
// frame layer with the target.
#pragma once

#include <memory>
#include <string>

#include "link/port/PhaseLog.h"
#include "serial/SerialLine.h"
#include "serial/StopEvent.h"

namespace ostrel {

class cvSerialPort {
public:
    // dataBits 0..3 = 5..8 bits; parity 0 none, 1 even, 2 odd; stopBits 0
    // one, 1 two; time-outs in ms, -1..; flows 0 or 1. Any value out of
    // range raises cvPortUnavailableException. The port name goes through
    // the module's port map; nothing is opened yet.
    cvSerialPort(const std::string& portName, int baudRate, int dataBits = 3, int parity = 0, int stopBits = 0,
                 int readIntervalTimeout = 0, int hardwareFlow = 0, int softwareFlow = 0, int writeTimeout = 0);
    // The same over a line made elsewhere (another backend, a test line).
    cvSerialPort(std::unique_ptr<SerialLine> line, const std::string& portName, int baudRate, int dataBits = 3,
                 int parity = 0, int stopBits = 0);
    ~cvSerialPort();
    cvSerialPort(const cvSerialPort&) = delete;
    cvSerialPort& operator=(const cvSerialPort&) = delete;

    // False when the device cannot be opened or configured; lastError()
    // names the device and the reason. Nothing stays open after a failure.
    bool open();
    void close();
    bool isOpen() const { return open_; }
    const std::string& portName() const { return portName_; }
    const std::string& device() const { return device_; }
    const std::string& lastError() const { return lastError_; }

    bool setBaudRate(int baudRate);
    bool setDataBits(int dataBits);
    bool setParity(int parity);
    bool setStopBits(int stopBits);
    bool setHardwareFlow(int on);
    bool setSoftwareFlow(int on);
    bool setReadIntervalTimeout(int ms);
    bool setWriteTimeout(int ms);
    // All three checked together; an invalid one raises cvArgumentException.
    void setLine(int baudRate, int parity, int stopBits);
    int baudRate() const { return baudRate_; }

    // Returns when all count bytes came, or fewer when the read interval
    // time-out ends the read; a negative time-out waits without limit.
    int read(std::uint8_t* buffer, int count, int timeoutMs);
    // Writes everything and returns once it has left the host.
    void write(const std::uint8_t* data, int count);
    void drain();
    int inputLength();
    void purgeInput();
    void purgeOutput();
    void purgeBoth();
    void clearErrors();

    void setRts(bool on);
    void setDtr(bool on);
    void setXonState(bool on);
    bool cts();
    bool dsr();
    void setBreak();
    void clearBreak();

    // Waits until CTS differs from level, re-reading it in 100 ms slices.
    void waitWhileCts(bool level, int timeoutMs);
    // The target's ready signal after an error: wait for CTS to drop, drop
    // RTS, purge, wait for CTS to rise, raise RTS.
    bool ctsHandshake(int timeoutMs);

    // Safe from any thread; every present and later wait ends with
    // cvStopException.
    void requestStop();
    bool stopRequested() const { return stop_.signalled(); }

    // Whether a tty asks its driver for the low-latency mode at open (the
    // default) or leaves the driver's latency as it is.
    void askLowLatency(bool ask) { line_->askLowLatency(ask); }

    // The bytes written to and read from the line since it was made.
    std::uint64_t bytesWritten() const { return bytesWritten_; }
    std::uint64_t bytesRead() const { return bytesRead_; }
    // Ends the open phase of the job here and begins `name`.
    void beginPhase(std::string name, std::string file = {}) {
        phases_.begin(std::move(name), std::move(file), bytesWritten_, bytesRead_);
    }
    void finishPhases() { phases_.finish(bytesWritten_, bytesRead_); }
    const PhaseLog& phases() const { return phases_; }

private:
    void applyLine();
    std::string where() const;
    SerialLine& requireOpen();
    ModemStatus requireModemLines();
    template <typename T>
    bool change(T& field, T value, bool valid);

    std::string portName_;
    std::string device_;
    std::unique_ptr<SerialLine> line_;
    StopEvent stop_;
    bool open_ = false;
    std::string lastError_;

    int baudRate_;
    int dataBits_;
    int parity_;
    int stopBits_;
    int readIntervalTimeout_ = 0;
    int hardwareFlow_ = 0;
    int softwareFlow_ = 0;
    int writeTimeout_ = 0;

    std::uint64_t bytesWritten_ = 0;
    std::uint64_t bytesRead_ = 0;
    PhaseLog phases_;
};

}  // namespace ostrel
