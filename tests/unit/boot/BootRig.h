// A port over an in-memory line with a scripted boot ROM behind it: each
// exchange is what the host must send and what the ROM answers then. Pauses
// are recorded instead of slept, and time-outs pass at once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/boot/BootEnvironment.h"
#include "link/boot/ProgramSource.h"
#include "link/frame/Checks.h"
#include "link/port/cvSerialPort.h"
#include "tests/unit/link/FakeLink.h"

namespace ostrel::test {

struct RecordingEnvironment : BootEnvironment {
    std::vector<int> sleeps;
    std::vector<std::string> statuses;
    void sleep(int ms) override { sleeps.push_back(ms); }
    void setStatus(const std::string& text) override { statuses.push_back(text); }
    std::uint32_t secondsSinceEpoch() override { return 0x5F000001; }
    std::uint32_t tickCount() override { return 1234; }
};

struct Exchange {
    Bytes host;  // what the host must send next (over one or more writes)
    Bytes rom;   // what the ROM answers once it has
};

// Answers each exchange once the host has sent its bytes; a host message
// that differs stops the script and fails the test.
class ScriptedRom {
public:
    void attach(FakeTarget& target, std::vector<Exchange> steps) {
        steps_ = std::move(steps);
        target.onWrite = [this](FakeTarget& t, const Bytes& bytes) { feed(t, bytes); };
    }
    bool finished() const { return next_ == steps_.size() && pending_.empty(); }
    Bytes expectedHostBytes() const {
        Bytes all;
        for (const auto& step : steps_) all.insert(all.end(), step.host.begin(), step.host.end());
        return all;
    }

private:
    void feed(FakeTarget& target, const Bytes& bytes) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        while (next_ < steps_.size() && pending_.size() >= steps_[next_].host.size()) {
            const Bytes& host = steps_[next_].host;
            if (!std::equal(host.begin(), host.end(), pending_.begin())) return;
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(host.size()));
            target.send(steps_[next_].rom);
            ++next_;
        }
    }

    std::vector<Exchange> steps_;
    std::size_t next_ = 0;
    Bytes pending_;
};

struct BootRig {
    std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>();
    cvSerialPort port{std::make_unique<FakeLine>(target), "COM7", 115200};
    RecordingEnvironment environment;
    ScriptedRom rom;

    BootRig() { EXPECT_TRUE(port.open()); }
    void script(std::vector<Exchange> steps) { rom.attach(*target, std::move(steps)); }
    // Every exchange ran and the host sent nothing else.
    void expectFinished() const {
        EXPECT_EQ(target->written, rom.expectedHostBytes());
        EXPECT_TRUE(rom.finished());
    }
};

inline Bytes Counting(std::size_t count, std::uint8_t first = 0) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

inline Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

inline Bytes XorChecked(Bytes bytes) {
    bytes.push_back(XorOf(bytes.data(), bytes.size()));
    return bytes;
}

inline Bytes SumChecked(Bytes bytes) {
    const auto pair = SumCheckPair(bytes.data(), bytes.size());
    bytes.insert(bytes.end(), pair.begin(), pair.end());
    return bytes;
}

// A block of the 32-byte block protocol: count, data, XOR check.
inline Bytes RomBlock(const Bytes& data) {
    return XorChecked(Concat({{static_cast<std::uint8_t>(data.size())}, data}));
}

// The exchanges that send a program in blocks of 32 bytes, each acknowledged.
inline std::vector<Exchange> RomBlocks(const Bytes& program) {
    std::vector<Exchange> steps;
    for (std::size_t at = 0; at < program.size(); at += 32)
        steps.push_back({RomBlock(Slice(program, at, std::min<std::size_t>(32, program.size() - at))), {0x06}});
    return steps;
}

inline Bytes LittleEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

template <typename T>
void Append(std::vector<T>& to, const std::vector<T>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Runs the statement and checks the boot failure it raises.
#define EXPECT_BOOT_FAILURE(statement, Exception, expectedCode, expectedText) \
    try {                                                                     \
        statement;                                                            \
        ADD_FAILURE() << "no exception";                                      \
    } catch (const Exception& failure) {                                      \
        EXPECT_EQ(failure.code(), expectedCode);                              \
        EXPECT_EQ(failure.message(), expectedText);                           \
    }

}  // namespace ostrel::test
