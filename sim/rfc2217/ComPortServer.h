// The server side of one RFC 2217 connection: Telnet option negotiation,
// COM-PORT-OPTION commands and their answers (command + 100), modem-state
// notifications, and data in both directions with IAC escaping. It owns no
// socket: what it sends is appended to an output buffer, and what the
// client asks of the serial line is handed to a SerialDevice.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/rfc2217/SerialLineState.h"
#include "sim/rfc2217/TelnetCodec.h"

namespace ostrel::sim {

// What a COM-port client can do to the device at the far end of the line.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    virtual void hostData(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual void lineFormatChanged(const LineFormat& format) = 0;
    // Called for every request of the client, also when the line already
    // was in that state.
    virtual void setRts(bool on) = 0;
    virtual void setDtr(bool on) = 0;
    virtual void setBreak(bool on) = 0;
    // toDevice: bytes the client sent that the device has not taken yet;
    // fromDevice: bytes the device sent that have not reached the client.
    virtual void purge(bool toDevice, bool fromDevice) = 0;
    // Modem lines the device drives (CD, RI, DSR, CTS bits).
    virtual std::uint8_t modemLines() const = 0;
};

namespace comport {
inline constexpr std::uint8_t SIGNATURE = 0;
inline constexpr std::uint8_t SET_BAUDRATE = 1;
inline constexpr std::uint8_t SET_DATASIZE = 2;
inline constexpr std::uint8_t SET_PARITY = 3;
inline constexpr std::uint8_t SET_STOPSIZE = 4;
inline constexpr std::uint8_t SET_CONTROL = 5;
inline constexpr std::uint8_t NOTIFY_LINESTATE = 6;
inline constexpr std::uint8_t NOTIFY_MODEMSTATE = 7;
inline constexpr std::uint8_t FLOWCONTROL_SUSPEND = 8;
inline constexpr std::uint8_t FLOWCONTROL_RESUME = 9;
inline constexpr std::uint8_t SET_LINESTATE_MASK = 10;
inline constexpr std::uint8_t SET_MODEMSTATE_MASK = 11;
inline constexpr std::uint8_t PURGE_DATA = 12;
inline constexpr std::uint8_t SERVER_OFFSET = 100;
}  // namespace comport

class ComPortServer {
public:
    ComPortServer(SerialDevice& device, Bytes& output, std::string signature);

    // A server that does not notify the modem lines at all.
    void silenceModemState() { modemStateSilent_ = true; }

    // Bytes as they came from the client's socket.
    void received(const std::uint8_t* bytes, std::size_t count);
    // Device data towards the client.
    void sendData(const std::uint8_t* bytes, std::size_t count);
    // Called when the device changed a modem line: sends NOTIFY-MODEMSTATE
    // at once (masked by the client's modem-state mask).
    void modemLinesChanged(std::uint8_t previous, std::uint8_t current);

    // The client asked the server to hold device data (FLOWCONTROL-SUSPEND).
    bool outputSuspended() const { return suspended_; }
    const LineFormat& lineFormat() const { return format_; }
    bool rts() const { return rts_; }
    bool dtr() const { return dtr_; }

private:
    struct OptionState {
        bool local = false, localPending = false, localRefused = false;
        bool remote = false, remotePending = false, remoteRefused = false;
    };

    void flushData();
    void option(std::uint8_t verb, std::uint8_t opt);
    void subnegotiation(std::uint8_t opt, const Bytes& payload);
    void comPortCommand(std::uint8_t command, const Bytes& value);
    void control(std::uint8_t value);
    void offer(std::uint8_t verb, std::uint8_t opt);
    void answer(std::uint8_t command, const Bytes& value);
    void answerByte(std::uint8_t command, std::uint8_t value) { answer(command, Bytes{value}); }
    void comPortActivated();
    void notifyModemState(std::uint8_t state);

    SerialDevice& device_;
    Bytes& out_;
    std::string signature_;
    TelnetDecoder decoder_;
    Bytes pendingData_;
    std::array<OptionState, 256> options_{};
    bool comPortActive_ = false;
    bool modemStateSilent_ = false;
    LineFormat format_;
    bool rts_ = false, dtr_ = false, break_ = false, suspended_ = false;
    std::uint8_t outboundFlow_ = 1, inboundFlow_ = 14;
    std::uint8_t modemMask_ = 0xFF, lineMask_ = 0;
};

}  // namespace ostrel::sim
