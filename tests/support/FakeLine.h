// An in-memory serial line for unit tests: a scripted target answers what
// the host writes, and time passes at once, so no test waits out a
// time-out. The target takes part in CTS handshakes: it drops CTS when the
// host waits for that, and raises it again once the host has dropped RTS.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "serial/SerialLine.h"
#include "tests/unit/link/LinkTestSupport.h"

namespace ostrel::test {

struct FakeTarget {
    std::deque<std::uint8_t> incoming;   // what the host will read
    Bytes written;                       // everything the host wrote
    std::vector<Bytes> writes;           // the same, one entry per write
    bool cts = true;
    bool rts = false;
    bool modemLines = true;
    bool openRefused = false;
    bool keepInputOnPurge = false;       // a target that sends on through purges
    int handshakes = 0;                  // times the host dropped RTS
    std::vector<int> readTimeouts;       // the time-out of every read
    LineSettings settings;
    // Called after each write with its bytes, and after RTS rises again.
    std::function<void(FakeTarget&, const Bytes&)> onWrite;
    std::function<void(FakeTarget&)> onResynchronised;

    void send(const Bytes& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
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
        return true;
    }

    std::size_t readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) override {
        checkStop();
        target_->readTimeouts.push_back(timeoutMs);
        std::size_t n = 0;
        while (n < count && !target_->incoming.empty()) {
            buffer[n++] = target_->incoming.front();
            target_->incoming.pop_front();
        }
        return n;
    }
    void write(const std::uint8_t* data, std::size_t count) override {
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
        const bool raised = on && !target_->rts;
        target_->rts = on;
        if (raised && target_->handshakes > 0 && target_->onResynchronised)
            target_->onResynchronised(*target_);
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
        if (target_->cts && target_->rts) target_->cts = false;
        else if (!target_->cts && !target_->rts) target_->cts = true;
    }

private:
    void checkStop() const {
        if (stop_ && stop_->signalled()) throw cvStopException();
    }

    std::shared_ptr<FakeTarget> target_;
    const StopEvent* stop_ = nullptr;
    bool open_ = false;
};

// A frame of the frame protocol: length, payload, XOR check.
inline Bytes Frame(const Bytes& payload) {
    Bytes frame{static_cast<std::uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::uint8_t check = 0;
    for (auto byte : frame) check ^= byte;
    frame.push_back(check);
    return frame;
}

}  // namespace ostrel::test

#include <atomic>

#include "link/frame/cvTargetLink.h"

namespace ostrel::test {

// A target link on COM7 over a fake line.
struct FakeLink {
    std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>();
    std::atomic<std::int32_t> sent{0};
    cvTargetLink link{std::make_unique<cvSerialPort>(std::make_unique<FakeLine>(target), "COM7", 115200),
                      sent};
};

}  // namespace ostrel::test
