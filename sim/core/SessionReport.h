// What one client's session with a module cost, kept apart by who spent the
// time: the line time of every byte at the rate in force, the host's
// turnaround (from the module's last byte leaving towards the host to the
// host's next byte arriving), the module's own work (its emulated
// programming and erasing), its quiet timer (the waits before it lowers CTS
// for a handshake) and how late the line pacing released bytes. Written as
// one JSON line per session (--report FILE).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/Clock.h"

namespace ostrel::sim {

class SessionReport {
public:
    void begin(TimePoint now);
    bool active() const { return active_; }
    // count data bytes from the host arrived; streaming: the module takes a
    // stream of data frames.
    void fromHost(TimePoint now, std::size_t count, bool streaming);
    // A byte left towards the host.
    void toHost(TimePoint now);
    void worked(Clock::duration spent) { work_ += spent; }
    void waitedQuietly(Clock::duration quiet) { quiet_ += quiet; }
    // Bytes of either direction took this long on the line (paced or not).
    void onLine(Clock::duration spent) { line_ += spent; }
    // The last byte of a paced burst released this long after its due time.
    void late(Clock::duration lateness);
    // The session's JSON line; ends the session.
    std::string end(int module, TimePoint now);

private:
    std::vector<double> turnarounds_, streamTurnarounds_;  // microseconds
    TimePoint started_{}, lastToHost_{};
    bool active_ = false;
    bool moduleSpokeLast_ = false;
    std::uint64_t fromHost_ = 0, toHost_ = 0;
    Clock::duration work_{}, quiet_{}, line_{};
    Clock::duration lateSum_{}, lateMax_{};
    std::uint64_t lateCount_ = 0;
};

}  // namespace ostrel::sim
