// An in-memory serial line for the classic engine's unit tests: a scripted
// module answers what the host writes (synchronously, inside the write), so
// a read finds the answer at once and a missing answer is a time-out that
// passes at once. With waitWhenEmpty a read instead waits for its time-out
// or the stop event, for tests that stop a job in the middle of a wait. The
// module takes part in the CTS/RTS resynchronisation: RTS up drops CTS, RTS
// down raises it.
#pragma once

#include <poll.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "serial/SerialLine.h"
#include "serial/StopEvent.h"

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

struct ClassicTarget {
    std::deque<std::uint8_t> incoming;  // what the host will read
    Bytes written;                      // everything the host wrote
    std::vector<Bytes> writes;          // one entry per write
    std::vector<int> rates;             // every rate the host set
    bool cts = true;
    bool rts = false;
    int resynchronisations = 0;         // times RTS went up
    bool waitWhenEmpty = false;
    std::function<void(ClassicTarget&, const Bytes&)> onWrite;

    void send(const Bytes& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
    // How many writes were exactly these bytes.
    int count(const Bytes& bytes) const {
        int n = 0;
        for (const Bytes& w : writes) n += w == bytes;
        return n;
    }
};

class ClassicTestLine : public SerialLine {
public:
    explicit ClassicTestLine(std::shared_ptr<ClassicTarget> target) : target_(std::move(target)) {}

    bool open(const StopEvent& stop) override {
        stop_ = &stop;
        open_ = true;
        return true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    int descriptor() const override { return -1; }
    bool apply(const LineSettings& settings) override {
        target_->rates.push_back(settings.baudRate);
        return true;
    }
    std::size_t readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) override {
        checkStop();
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
        if (input) target_->incoming.clear();
    }
    void setRts(bool on) override {
        if (on && !target_->rts) ++target_->resynchronisations;
        target_->rts = on;
        target_->cts = !on;
    }
    void setDtr(bool) override {}
    void setBreak(bool) override {}
    void setXonState(bool) override {}
    std::optional<ModemStatus> modemStatus() override { return ModemStatus{target_->cts, true}; }
    void waitModemChange(int) override { checkStop(); }

private:
    void checkStop() const {
        if (stop_ && stop_->signalled()) throw cvStopException();
    }

    std::shared_ptr<ClassicTarget> target_;
    const StopEvent* stop_ = nullptr;
    bool open_ = false;
};

}  // namespace ostrel::test
