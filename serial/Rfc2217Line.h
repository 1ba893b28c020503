// A COM port on a terminal server, reached over Telnet with the COM port
// control option (rfc2217://host:port). Data and control share one TCP
// stream; the server's modem-state notifications are kept as the last known
// CTS/DSR and wake modem waits. Nothing waits for the server's answers to
// settings or control changes, because some servers answer late or never.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "serial/SerialLine.h"

struct addrinfo;

namespace ostrel {

class Rfc2217Line : public SerialLine {
public:
    struct Address {
        std::string host;
        std::string port;
    };
    // host and port of "rfc2217://host:port[/...][?...]"; nothing when the
    // text is not such a URL.
    static std::optional<Address> parseUrl(const std::string& url);

    explicit Rfc2217Line(std::string url);
    ~Rfc2217Line() override;

    bool open(const StopEvent& stop) override;
    // Speaks the protocol over a socket that is already connected (an
    // accepted connection, one end of a socket pair); the line owns it from
    // here and closes it. No connection is tried again.
    bool openOver(int connectedSocket, const StopEvent& stop);
    // How long the negotiation may take, its writes included (default 6 s).
    void setNegotiationLimit(int ms) { negotiationLimitMs_ = ms; }
    void close() override;
    bool isOpen() const override { return socket_ >= 0; }
    int descriptor() const override { return socket_; }
    bool apply(const LineSettings& settings) override;

    std::size_t readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) override;
    void write(const std::uint8_t* data, std::size_t count) override;
    void drain() override;
    std::size_t inputLength() override;
    void purge(bool input, bool output) override;

    void setRts(bool on) override;
    void setDtr(bool on) override;
    void setBreak(bool on) override;
    void setXonState(bool on) override;
    std::optional<ModemStatus> modemStatus() override;
    void waitModemChange(int timeoutMs) override;

private:
    bool connectTo(const Address& address);
    int connectEntry(const addrinfo& entry);
    bool negotiate();
    bool negotiateOptions();
    bool refuse(std::string reason, int code);
    void hangUp();

    void sendAll(const std::uint8_t* data, std::size_t count);
    void sendOption(std::uint8_t verb, std::uint8_t option);
    void sendCommand(std::uint8_t command, const std::vector<std::uint8_t>& value);
    void ensureOpen() const;
    [[noreturn]] void connectionLost(const std::string& reason, int code);
    [[noreturn]] void brokenConnection(int error);

    // Reads what the server sent, waiting at most timeoutMs; false when
    // nothing came in time.
    bool pump(int timeoutMs);
    // Takes in one chunk that has arrived, without waiting; false when none.
    bool receive();
    // Takes in everything already received without waiting.
    void pumpAvailable();
    void parse(const std::uint8_t* bytes, std::size_t count);
    void onNegotiation(std::uint8_t verb, std::uint8_t option);
    void onRequest(bool (&enabled)[256], bool (&refused)[256], std::uint8_t option, std::uint8_t yes, std::uint8_t no);
    void onRefusal(bool (&enabled)[256], std::uint8_t option, std::uint8_t no);
    void onSubnegotiation();
    std::size_t buffered() const { return rx_.size() - rxHead_; }

    std::string url_;
    int socket_ = -1;
    const StopEvent* stop_ = nullptr;
    int negotiationLimitMs_;
    // While negotiating, writes end with the negotiation: a server that
    // stops reading must not hold the open for ever.
    std::optional<std::chrono::steady_clock::time_point> negotiationEnd_;

    enum class State { Data, Iac, Verb, Sub, SubIac };
    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::vector<std::uint8_t> sub_;
    std::vector<std::uint8_t> rx_;
    std::size_t rxHead_ = 0;
    std::vector<std::uint8_t> tx_;

    // Telnet option state: enabled on our side / theirs, and refusals sent,
    // so that no answer is ever answered again.
    bool local_[256] = {};
    bool remote_[256] = {};
    bool refusedLocal_[256] = {};
    bool refusedRemote_[256] = {};
    bool comPortAccepted_ = false;
    bool comPortRefused_ = false;

    std::optional<ModemStatus> modem_;
    unsigned modemNotifications_ = 0;
    std::deque<int> requestedBauds_;  // rates sent, not yet answered
};

}  // namespace ostrel
