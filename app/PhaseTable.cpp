/*
 * Prints a table for each job kept by the listener, one row per phase and a total under them. The
 * heading and Row use the same column widths, so a change to one format needs the same change in
 * the other.
 */
#include "app/PhaseTable.h"

#include <cstdio>

namespace ostrel {
namespace {

std::string Row(const std::string& name, double start, double seconds, std::uint64_t sent, std::uint64_t received) {
    char text[160];
    std::snprintf(text, sizeof text, "  %-32s %9.3f %9.3f %10llu %10llu\n", name.c_str(), start, seconds,
                  static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received));
    return text;
}

}  // namespace

void PhaseTable::Print(std::ostream& out) const {
    for (const JobEnd& end : ended_) {
        out << end.port << " phases:\n";
        char heading[160];
        std::snprintf(heading, sizeof heading, "  %-32s %9s %9s %10s %10s\n", "phase", "start s", "time s", "sent",
                      "received");
        out << heading;
        double seconds = 0;
        std::uint64_t sent = 0, received = 0;
        for (const PhaseRecord& phase : end.phases) {
            out << Row(phase.file.empty() ? phase.name : phase.name + " " + phase.file, phase.startSeconds,
                       phase.seconds, phase.sent, phase.received);
            seconds += phase.seconds;
            sent += phase.sent;
            received += phase.received;
        }
        // The total adds up the phases' own times: 1.5 s and 2 s give 3.5 s, even with a pause
        // between them. Its start is always shown as 0.
        out << Row("total", 0, seconds, sent, received);
    }
    out.flush();
}

}  // namespace ostrel
