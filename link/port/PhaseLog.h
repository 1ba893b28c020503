// When each phase of a job began and ended, and the bytes that crossed the
// line both ways meanwhile. The port marks the boundaries: a boundary costs
// one clock read and the copy of two counters; a phase ends where the next
// one begins, or at finish().
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

struct PhaseRecord {
    std::string name;
    std::string file;         // the file a stream phase moves, else empty
    double startSeconds = 0;  // since the first phase began
    double seconds = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
};

class PhaseLog {
public:
    using Clock = std::chrono::steady_clock;

    // Ends the open phase at these counters and opens `name`; a boundary
    // into the phase already open (same name and file) changes nothing.
    void begin(std::string name, std::string file, std::uint64_t sent, std::uint64_t received);
    // Ends the open phase; later boundaries open new ones.
    void finish(std::uint64_t sent, std::uint64_t received);
    const std::vector<PhaseRecord>& records() const { return records_; }
    bool empty() const { return records_.empty(); }

private:
    void close(Clock::time_point now, std::uint64_t sent, std::uint64_t received);

    std::vector<PhaseRecord> records_;
    Clock::time_point first_{};
    Clock::time_point openedAt_{};
    std::uint64_t openedSent_ = 0;
    std::uint64_t openedReceived_ = 0;
    bool open_ = false;
};

}  // namespace ostrel
