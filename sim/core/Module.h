// One simulated module: its TCP port, the RFC 2217 session of the client
// that has it open (one at a time, like a serial port), its serial line with
// faults and line-rate emulation, its model and the personality it runs.
// Each client connection powers the module on: the configured personality
// starts afresh, the model's memory stays. With --swap the module leaves
// after the host's final reset and a fresh one arrives after the gap.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sim/core/LineQueue.h"
#include "sim/core/Personality.h"
#include "sim/core/SessionReport.h"
#include "sim/rfc2217/ComPortServer.h"

namespace ostrel::sim {

class Module final : public ModuleLine, private SerialDevice {
public:
    Module(ModuleConfig config, std::uint32_t seed, bool trace);
    ~Module() override;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Binds 127.0.0.1 on the configured port (0: a free one).
    bool listen(std::string& error);
    // Stays 0 until listen() has succeeded.
    std::uint16_t port() const { return port_; }
    int listenFd() const { return listenFd_; }
    int clientFd() const { return clientFd_; }
    bool wantsWrite() const { return clientFd_ >= 0 && !socketOut_.empty(); }

    void acceptClient();
    // Needs a connected client. It may end in a disconnect, after which clientFd() is -1;
    // writeClient() may do the same but can be called without a client.
    void readClient();
    void writeClient();
    // Runs what is due: queued line items, the personality's wake-up.
    void service(TimePoint now);
    // Empty when nothing is queued and no wake-up is set; the time may already be past.
    std::optional<TimePoint> nextDeadline() const;

    // The current module's files; with --swap also under its own number.
    bool writeFiles(const std::string& directory, std::string& error) const;

    // ModuleLine
    using ModuleLine::send;
    void send(const std::uint8_t* bytes, std::size_t count) override;
    void setCts(bool on) override { setModemLine(modem::CTS, on); }
    void setDsr(bool on) override { setModemLine(modem::DSR, on); }
    void setCd(bool on) override { setModemLine(modem::CD, on); }
    void setRi(bool on) override { setModemLine(modem::RI, on); }
    bool cts() const override { return (modemLines_ & modem::CTS) != 0; }
    bool rts() const override { return rts_; }
    bool dtr() const override { return dtr_; }
    bool breakOn() const override { return break_; }
    const LineFormat& hostFormat() const override { return hostFormat_; }
    bool connected() const override { return clientFd_ >= 0; }
    void setUartFormat(const LineFormat& format) override { uartFormat_ = format; }
    const LineFormat& uartFormat() const override { return uartFormat_; }
    void discardInput() override { rxQueue_.discardBytes(); }
    TimePoint now() const override { return SimClock::now(); }
    void wakeAt(TimePoint when) override { wake_ = when; }
    void cancelWake() override { wake_.reset(); }
    void switchTo(const std::string& personality) override { pendingSwitch_ = personality; }
    void goDead() override;
    void finalReset() override;
    ModuleModel& model() override { return model_; }
    const ModuleConfig& config() const override { return model_.config(); }
    FaultSet& faults() override { return faults_; }
    void trace(const std::string& line) override;
    void worked(Clock::duration spent) override { report_.worked(spent); }
    void waitedQuietly(Clock::duration quiet) override { report_.waitedQuietly(quiet); }
    void streaming(bool on) override { streaming_ = on; }

private:
    // SerialDevice: what the client asks of the line.
    void hostData(const std::uint8_t* bytes, std::size_t count) override;
    void lineFormatChanged(const LineFormat& format) override;
    void setRts(bool on) override;
    void setDtr(bool on) override;
    void setBreak(bool on) override;
    void purge(bool toDevice, bool fromDevice) override;
    // The client's view, which trails cts() while a change waits in a queue.
    std::uint8_t modemLines() const override { return notifiedLines_; }

    void powerOn();
    // --swap: the module leaves the line, and its successor arrives.
    void leave();
    void arrive();
    bool absent() const { return arrival_.has_value(); }
    // Neither answers nor drives its lines: stopped answering, or gone.
    bool silent() const { return dead_ || absent(); }
    std::string swapStem() const;
    void startPersonality(const std::string& name);
    void applySwitch();
    void disconnect();
    bool clientGone() const;
    void hostEvent(LineQueue::Event event);
    void deliverByte(std::uint8_t byte);
    void flushDelivered();
    // Towards the host: through the adapter's latency timer, then out.
    void toAdapter(std::uint8_t byte, TimePoint now);
    void throughAdapter(LineQueue::Event event);
    TimePoint nextAdapterTick(TimePoint now) const;
    void toHost(std::uint8_t byte, TimePoint now);
    void endSession();
    void setModemLine(std::uint8_t line, bool on);
    void notifyModemLines(std::uint8_t lines);
    bool formatsMatch() const;
    Clock::duration lineCharacterTime() const;
    Clock::duration characterTime() const;

    // Holds the configuration that config() returns, and as the first member it is destroyed last.
    ModuleModel model_;
    FaultSet faults_;
    bool trace_;
    int listenFd_ = -1;
    int clientFd_ = -1;
    std::uint16_t port_ = 0;
    // Filled by server_ and emptied by writeClient().
    Bytes socketOut_;
    std::unique_ptr<ComPortServer> server_;
    std::unique_ptr<Personality> personality_;
    // Empty means that no switch is waiting.
    std::string pendingSwitch_;

    // The client's setting, which also decides the character time in both directions; uartFormat_
    // is what the module's side expects.
    LineFormat hostFormat_;
    LineFormat uartFormat_;
    bool rts_ = false, dtr_ = false, break_ = false;
    // What the module has set. notifiedLines_ follows once the change has passed the queues.
    std::uint8_t modemLines_ = modem::DSR | modem::CTS;
    std::uint8_t notifiedLines_ = modem::DSR | modem::CTS;
    bool dead_ = false;
    // Limits the trace to one line per run of lost bytes; a byte that gets through arms it again.
    bool mismatchReported_ = false;

    LineQueue rxQueue_, txQueue_, adapterQueue_;
    SessionReport report_;
    bool streaming_ = false;
    Bytes delivered_;
    std::uint64_t rxCount_ = 0, txCount_ = 0;
    std::optional<TimePoint> wake_;
    std::optional<TimePoint> arrival_;  // set while the module is gone
};

}  // namespace ostrel::sim
