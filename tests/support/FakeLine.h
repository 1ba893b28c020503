// An in-memory serial line for the unit tests of both engines: a scripted
// target answers what the host writes (synchronously, inside the write), so
// a read finds the answer at once and a missing answer is a time-out that
// passes at once: no test waits out a time-out. With waitWhenEmpty a read
// instead waits for its time-out or the stop event, for tests that stop a
// job in the middle of a wait.
//
// The target takes part in the CTS/RTS handshakes the way its module does
// (ctsAnswer): the engine's downloader drops CTS when the host waits for
// that with RTS up and raises it again once the host has dropped RTS; the
// classic module drops CTS as soon as RTS goes up and raises it when RTS
// goes down.
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "serial/SerialLine.h"
#include "serial/StopEvent.h"

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

struct FakeTarget {
    enum class CtsAnswer { WhenWaited, AtOnce };

    FakeTarget() = default;
    explicit FakeTarget(CtsAnswer answer) : ctsAnswer(answer) {}

    CtsAnswer ctsAnswer = CtsAnswer::WhenWaited;
    std::deque<std::uint8_t> incoming;  // what the host will read
    Bytes written;                      // everything the host wrote
    std::vector<Bytes> writes;          // the same, one entry per write
    std::vector<int> rates;             // every rate the host set
    bool cts = true;
    bool rts = false;
    bool modemLines = true;
    bool openRefused = false;
    bool keepInputOnPurge = false;  // a target that sends on through purges
    bool waitWhenEmpty = false;
    int handshakes = 0;             // times the host dropped RTS
    int resynchronisations = 0;     // times the host raised RTS
    std::vector<int> readTimeouts;  // the time-out of every read
    LineSettings settings;
    // Called after each write with its bytes, and after RTS rises again
    // following a handshake.
    std::function<void(FakeTarget&, const Bytes&)> onWrite;
    std::function<void(FakeTarget&)> onResynchronised;

    void send(const Bytes& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    // How many writes were exactly these bytes.
    int count(const Bytes& bytes) const {
        int n = 0;
        for (const Bytes& w : writes) n += w == bytes;
        return n;
    }
};

class FakeLine : public SerialLine {
public:
    explicit FakeLine(std::shared_ptr<FakeTarget> target) : target_(std::move(target)) {}

    bool open(const StopEvent& stop) override {
        if (target_->openRefused) return fail("/dev/fake does not exist");
        stop_ = &stop;
        open_ = true;
        return true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int descriptor() const override { return -1; }
    bool apply(const LineSettings& settings) override {
        target_->settings = settings;
        target_->rates.push_back(settings.baudRate);
        return true;
    }

    std::size_t readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) override {
        checkStop();
        target_->readTimeouts.push_back(timeoutMs);
        if (target_->incoming.empty() && target_->waitWhenEmpty && timeoutMs != 0) {
            WaitForFd(stop_->fd(), POLLIN, *stop_, timeoutMs);
        }
        std::size_t n = 0;
        while (n < count && !target_->incoming.empty()) {
            buffer[n++] = target_->incoming.front();
            target_->incoming.pop_front();
        }
        return n;
    }
    void write(const std::uint8_t* data, std::size_t count) override {
        checkStop();
        const Bytes bytes(data, data + count);
        target_->written.insert(target_->written.end(), bytes.begin(), bytes.end());
        target_->writes.push_back(bytes);
        if (target_->onWrite) target_->onWrite(*target_, bytes);
    }
    void drain() override {}
    std::size_t inputLength() override { return target_->incoming.size(); }
    void purge(bool input, bool) override {
        if (input && !target_->keepInputOnPurge) target_->incoming.clear();
    }

    void setRts(bool on) override {
        if (!on && target_->rts) ++target_->handshakes;
        if (on && !target_->rts) ++target_->resynchronisations;
        const bool raised = on && !target_->rts;
        target_->rts = on;
        if (target_->ctsAnswer == FakeTarget::CtsAnswer::AtOnce) target_->cts = !on;
        if (raised && target_->handshakes > 0 && target_->onResynchronised) target_->onResynchronised(*target_);
    }
    void setDtr(bool) override {}
    void setBreak(bool) override {}
    void setXonState(bool) override {}
    std::optional<ModemStatus> modemStatus() override {
        if (!target_->modemLines) return std::nullopt;
        return ModemStatus{target_->cts, true};
    }
    void waitModemChange(int) override {
        checkStop();
        if (target_->ctsAnswer == FakeTarget::CtsAnswer::AtOnce) return;
        if (target_->cts && target_->rts)
            target_->cts = false;
        else if (!target_->cts && !target_->rts)
            target_->cts = true;
    }

private:
    void checkStop() const {
        if (stop_ && stop_->signalled()) throw cvStopException();
    }

    std::shared_ptr<FakeTarget> target_;
    const StopEvent* stop_ = nullptr;
    bool open_ = false;
};

// The classic module's side of the line.
inline std::shared_ptr<FakeTarget> ClassicTarget() {
    return std::make_shared<FakeTarget>(FakeTarget::CtsAnswer::AtOnce);
}

}  // namespace ostrel::test
